#include "HLPDF/PDFLayers.h"

#include "HLCore/HLError.h"
#include "HLData/HLDictionary.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFNames.h"

namespace PDFLayersLocal {

// A layer name's entry of the panel order: its last group and whether it is placed already.
struct PanelEntry
{
    int32_t index = 0;
    bool used = false;
};

}  // namespace PDFLayersLocal

PDFOptionalContent::PDFOptionalContent()
{
    keys_.SetGrowthIncrement(10000);
    memberships_.SetGrowthIncrement(10000);
}

PDFObj PDFOptionalContent::GetMembership(uintptr_t key, const HLString& name)
{
    if (!document)
        HLRaise(PtrInvalid, nullptr, kSource, 30);
    for (int32_t i = 0, n = keys_.GetCount(); i < n; ++i)
        if (keys_[i] == key)
            return memberships_.GetAt(i);
    PDFDoc& doc = *document;
    const PDFName type = PDFPredefinedName(kPDFName_Type);
    PDFObj membership;
    doc.NewDict(membership, true, 2);
    membership.Set(type, PDFObj::MakeName(PDFCachedName(kPDFCached_OCMD), true));
    PDFObj group;
    doc.NewDict(group, true, 2);
    group.Set(type, PDFObj::MakeName(PDFCachedName(kPDFCached_OCG), true));
    PDFObj text;
    doc.NewString(text, false, name);
    group.Set(PDFPredefinedName(kPDFName_Name), text);
    membership.Set(PDFCachedName(kPDFCached_OCGs), group);
    keys_.Add(key);
    memberships_.Add(membership);
    return membership;
}

void PDFOptionalContent::WriteProperties()
{
    if (!document)
        HLRaise(PtrInvalid, nullptr, kSource, 60);
    if (memberships_.GetCount() == 0)
        return;
    PDFDoc& doc = *document;
    const PDFName ocgsKey = PDFCachedName(kPDFCached_OCGs);
    PDFObj groups;
    doc.NewArray(groups, false, memberships_.GetCount());
    // Equal names keep the position of their first group and the index of their last.
    HLDictionary<PDFLayersLocal::PanelEntry> byName;
    for (int32_t i = 0, n = memberships_.GetCount(); i < n; ++i) {
        const PDFObj group = memberships_.GetAt(i).Get(ocgsKey);
        groups.Append(group);
        byName.GetOrAdd(group.Resolve().Get(PDFPredefinedName(kPDFName_Name)).GetString()).index = i;
    }

    PDFObj order;
    doc.NewArray(order, false, groups.GetArraySize());
    auto place = [&](const HLString& name) {
        PDFLayersLocal::PanelEntry& panel = byName.GetOrAdd(name);
        if (panel.used)
            return;
        panel.used = true;
        order.Append(groups.GetAt(panel.index));
    };
    for (const char* first : {"Image", "Vector", "Text", "Shading", "Inline image"}) {
        if (byName.Contains(HLString(first)))
            place(HLString(first));
    }
    // The other names, then the images, then the forms, each group in map order.
    auto isImage = [](const HLString& n) { return n.Find("Image[") >= 0; };
    auto isForm = [](const HLString& n) { return n.Find("Form[") >= 0; };
    const HLArray<HLString> names = byName.GetKeys();
    for (int32_t pass = 0; pass < 3; ++pass) {
        for (int32_t entry = 0, n = names.GetCount(); entry < n; ++entry) {
            const HLString& text = names[entry];
            const bool wanted = pass == 0 ? !isImage(text) && !isForm(text) : pass == 1 ? isImage(text) : isForm(text);
            if (wanted)
                place(text);
        }
    }

    PDFObj display;
    doc.NewDict(display, false, 1);
    display.Set(PDFCachedName(kPDFCached_Order), order);
    PDFObj properties;
    doc.NewDict(properties, false, 2);
    properties.Set(ocgsKey, groups);
    properties.Set(PDFPredefinedName(kPDFName_D), display);
    doc.GetRoot().Set(PDFCachedName(kPDFCached_OCProperties), properties);
}
