#include "HLPDF/PDFInfo.h"

#include <algorithm>
#include <cstring>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLStringTools.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLTrafoList.h"
#include "HLPDF/PDFColorTrafos.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLTools/HLDebug.h"

namespace {

// The names the analysis looks for, interned once in the global table.
struct InfoNames
{
    PDFName Name(const char* text) { return PDFNameIntern(text, nullptr); }
    PDFName colorSpace = Name("ColorSpace"), separation = Name("Separation"), deviceN = Name("DeviceN"),
            indexed = Name("Indexed"), resources = Name("Resources"), xObject = Name("XObject"),
            subtype = Name("Subtype"), form = Name("Form"), image = Name("Image"), shading = Name("Shading"),
            pattern = Name("Pattern"), patternType = Name("PatternType"), paintType = Name("PaintType"),
            extGState = Name("ExtGState"), sMask = Name("SMask"), group = Name("Group"), cs = Name("CS"),
            colorants = Name("Colorants"), page = Name("Page"), type = Name("Type"), g = Name("G"),
            hlValues = Name("_HL_VALUES"), hlMap = Name("_HL_MAP"), mixingHints = Name("MixingHints"),
            printingOrder = Name("PrintingOrder");
};

// Interned afresh for each use: a name kept in static storage would dangle once the name table
// is reset (PDFResetNames).
InfoNames Names()
{
    return InfoNames();
}

int32_t IndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value)
{
    return PDFIndexOfEntry(list, value);
}

bool AddOnce(HLArray<PDFObj>& list, const PDFObj& value)
{
    if (IndexOfEntry(list, value) >= 0)
        return false;
    list.Add(value);
    return true;
}

// The entry of a dictionary or a stream's dictionary after resolving; null for other values.
PDFObj Entry(const PDFObj& value, PDFName key)
{
    PDFObj dict = value.Resolve();
    int32_t kind = dict.GetKind();
    return kind == kPDFDictionary || kind == kPDFStream ? dict.Get(key) : PDFObj::GetNull();
}

bool IsKind(const PDFObj& value, int32_t kind)
{
    return value.Resolve().GetKind() == kind;
}

bool IsDictOrStream(const PDFObj& value)
{
    int32_t kind = value.Resolve().GetKind();
    return kind == kPDFDictionary || kind == kPDFStream;
}

// The names of a PrintingOrder array appended to the list; a non-name element raises the PDF
// error of the name getter, after the names before it.
void AppendOrderNames(const PDFObj& order, HLChannelNames& names, bool skipPresent)
{
    PDFObj array = order.Resolve();
    for (int32_t i = 0, n = array.GetArraySize(); i < n; ++i) {
        HLString name = PDFNameToString(array.GetAt(i).GetName());
        if (!skipPresent || !names.Contains(name))
            names.Append(name);
    }
}

const char* const kProcessNames[] = {"None", "Cyan", "Magenta", "Yellow", "Black", "All"};

bool IsProcessName(const HLString& name)
{
    for (const char* process : kProcessNames)
        if (name == process)
            return true;
    return false;
}

}  // namespace

PDFInfo::PDFInfo() = default;
PDFInfo::~PDFInfo() = default;

void PDFInfo::Analyse(PDFDoc* doc, bool adopt)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, kSource, 98);
    // Names, keys and strings of a document that is still locked are ciphertext.
    doc->CheckReadable(kSource, 101);
    HLDebugStatTimer timer(40);
    doc_.Set(doc, adopt);

    PDFGetPages(doc, pages_);
    for (int32_t i = 0, n = pages_.GetCount(); i < n; ++i)
        AddGroup(Entry(pages_.GetAt(i), Names().group));
    for (int32_t i = 0, n = pages_.GetCount(); i < n; ++i)
        ScanResources(pages_.GetAt(i));

    CollectColorSpaces();
    CollectSpotColors();
    CollectDeviceNColorants();
    CollectPrintingOrder();
    CollectSpectralData();
    CollectOutputIntentProfile();
}

// ---- output intents --------------------------------------------------------------------------

namespace {

int64_t wholeStreamLimit = int64_t(256) << 20;

// Reads the rest of the data in pieces, handing each to take; PDF error 11 "Stream data too
// large" once more than most bytes came.
template <typename Take>
void ReadPieces(HLStream* data, Take&& take, int64_t most = wholeStreamLimit)
{
    uint8_t piece[4096];
    int64_t total = 0;
    for (;;) {
        uint32_t got = 0;
        data->Read(piece, sizeof piece, &got);
        if (got == 0)
            return;
        total += got;
        if (total > most)
            PDFRaiseError(11, "Stream data too large", PDFInfo::kSource, 130);
        take(piece, got);
    }
}

// The most a whole copy of the stream's decoded data holds. The copy lies beside everything that
// decoding the data holds, so it takes half of what their stored size may decode to, as the
// values of object streams do, leaving the other half to the decoders.
int64_t WholeCopyLimit(const PDFObj& stream)
{
    const int64_t stored = PDFStoredSize(stream);
    return stored < 0 ? wholeStreamLimit : std::min(wholeStreamLimit, PDFDecodeLimit(stored) / 2);
}

// Whether the stream's data can be read again from their start: those of the file can, those
// made in memory when their source seeks back.
bool ReadsAgain(const PDFObj& stream)
{
    const PDFObj value = stream.Resolve();
    if (value.GetKind() != kPDFStream)
        return false;
    const PDFStream* body = static_cast<const PDFStream*>(value.GetBody(true));
    return !body->IsMadeInMemory() || (body->GetSource() && body->GetSource()->CanSeek());
}

// The decoded data of the stream handed to a holder: reserve(count) once their count is known,
// then append(bytes, n) piece by piece. Data that read again are decoded once to be counted,
// holding none of them, so that the holder makes its room once and holds the data once (a
// stream whose chain's output reaches its bound fails there, having held nothing); others
// come as they are decoded. False when the data cannot be decoded.
template <typename Reserve, typename Append>
bool CopyDecoded(const PDFObj& stream, Reserve&& reserve, Append&& append)
{
    HLObjectPtr<HLStream> data(stream.GetStreamData(2, 0), true);
    if (!data.GetPtr())
        return false;
    const int64_t most = WholeCopyLimit(stream);
    if (ReadsAgain(stream)) {
        // Counted to their end, so that data past their decoder's bound meet its error first.
        int64_t count = 0;
        ReadPieces(data.GetPtr(), [&](const uint8_t*, uint32_t n) { count += n; });
        if (count > most)
            PDFRaiseError(11, "Stream data too large", PDFInfo::kSource, 135);
        data.Set(stream.GetStreamData(2, 0), true);
        if (!data.GetPtr())
            return false;
        reserve(count);
    }
    ReadPieces(data.GetPtr(), append, most);
    return true;
}

// Makes the buffer empty, for writing, with room for count bytes, or growing by half its size
// when the count is not known (-1), so that a copy near the limit is not quadratic.
void PrepareBuffer(HLBuffer& buffer, int64_t count)
{
    buffer.SetMode(HLBuffer::kModeReadWrite);
    buffer.Clear();
    buffer.SetGrowthStep(int32_t(64) << 20);
    if (count >= 0)
        buffer.Reserve(static_cast<uint32_t>(std::max<int64_t>(count, 256)));
}

// The holder's append for a buffer.
auto AppendTo(HLBuffer& buffer)
{
    return [&buffer](const uint8_t* piece, uint32_t n) {
        uint32_t written = 0;
        buffer.Write(piece, n, &written);
    };
}

}  // namespace

int64_t PDFInfo::SetWholeStreamLimit(int64_t bytes)
{
    int64_t previous = wholeStreamLimit;
    wholeStreamLimit = bytes;
    return previous;
}

bool PDFInfo::CopyDecodedStream(const PDFObj& stream, HLArray<uint8_t>& bytes)
{
    bytes.RemoveAll();
    int32_t filled = 0;
    const bool copied = CopyDecoded(
        stream, [&](int64_t count) { bytes.SetCount(static_cast<int32_t>(count)); },
        [&](const uint8_t* piece, uint32_t n) {
            if (filled + static_cast<int64_t>(n) > bytes.GetCount())
                bytes.SetCount(filled + static_cast<int32_t>(n));
            std::memcpy(bytes.GetData() + filled, piece, n);
            filled += static_cast<int32_t>(n);
        });
    // Data that came short of their count keep what came.
    if (copied)
        bytes.SetCount(filled);
    return copied;
}

bool PDFInfo::CopyDecodedStream(const PDFObj& stream, HLString& text)
{
    text = HLString();
    return CopyDecoded(
        stream, [&](int64_t count) { text = HLString(HLString::Reserve{static_cast<int32_t>(count)}); },
        [&](const uint8_t* piece, uint32_t n) { text.AppendBytes(reinterpret_cast<const char*>(piece), n); });
}

bool PDFInfo::CopyDecodedStream(const PDFObj& stream, HLBuffer& buffer)
{
    PrepareBuffer(buffer, -1);
    return CopyDecoded(stream, [&](int64_t count) { PrepareBuffer(buffer, count); }, AppendTo(buffer));
}

void PDFInfo::CopyWholeStream(HLStream* data, HLBuffer& buffer)
{
    // The rest of a stream that seeks is measured, so that the buffer is made at its size.
    int64_t count = -1;
    if (data->CanSeek()) {
        const int64_t here = data->Tell();
        data->Seek(0, kHLSeekFromEnd);
        count = std::max<int64_t>(data->Tell() - here, 0);
        data->Seek(here, kHLSeekStart);
        if (count > wholeStreamLimit)
            PDFRaiseError(11, "Stream data too large", kSource, 130);
    }
    PrepareBuffer(buffer, count);
    ReadPieces(data, AppendTo(buffer));
}

void PDFInfo::CollectSpectralData()
{
    PDFDoc* doc = doc_.GetPtr();
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kSource, 140);
    PDFObj intents = Entry(doc->GetRoot(), doc->GetName("OutputIntents")).Resolve();
    if (intents.IsNull())
        return;
    PDFName spectralData = doc->GetName("SpectralData");
    for (int32_t i = 0, n = intents.GetArraySize(); i < n; ++i) {
        PDFObj data = Entry(intents.GetAt(i), spectralData).Resolve();
        if (data.IsNull())
            continue;
        for (int32_t p = data.GetFirstKeyPos(); data.IsValidKeyPos(p); p = data.GetNextKeyPos(p)) {
            spectralDataNames_.Append(PDFNameToString(data.GetKeyAt(p)));
            HLString text;
            // A stream that cannot be decoded gives an empty text, keeping names and texts parallel.
            CopyDecodedStream(data.GetValueAt(p), text);
            spectralData_.Add(text);
        }
    }
}

// ---- walking the resources -------------------------------------------------------------------

// A reference is stored as it is; a direct dictionary as a new dictionary with the same entries,
// so that the same direct dictionary met again is listed again.
void PDFInfo::AppendResources(const PDFObj& resources)
{
    if (resources.GetKind() != kPDFDictionary) {
        resources_.Add(resources);
        return;
    }
    PDFObj copy;
    doc_->NewDict(copy, false, resources.GetDictSize());
    for (int32_t p = resources.GetFirstKeyPos(); resources.IsValidKeyPos(p); p = resources.GetNextKeyPos(p))
        copy.Set(resources.GetKeyAt(p), resources.GetValueAt(p));
    resources_.Add(copy);
}

void PDFInfo::ScanResources(const PDFObj& owner)
{
    const InfoNames& k = Names();
    PDFObj dict = owner.Resolve();
    PDFObj found = Entry(owner, k.type).Resolve().IsName(k.page) ? PDFGetInheritedResources(owner)
                                                                 : Entry(owner, k.resources);
    if (found.Resolve().IsNull() || IndexOfEntry(resources_, found) >= 0)
        return;
    AppendResources(found);
    PDFObj resources = resources_.GetAt(resources_.GetCount() - 1).Resolve();
    if (resources.GetKind() != kPDFDictionary)
        return;

    PDFObj xObjects = resources.Get(k.xObject).Resolve();
    if (xObjects.GetKind() == kPDFDictionary) {
        for (int32_t p = xObjects.GetFirstKeyPos(); xObjects.IsValidKeyPos(p); p = xObjects.GetNextKeyPos(p)) {
            PDFObj value = xObjects.GetValueAt(p);
            PDFObj stream = value.Resolve();
            if (stream.GetKind() != kPDFStream)
                continue;
            PDFObj subtype = stream.Get(k.subtype).Resolve();
            if (subtype.IsName(k.form))
                AddForm(value);
            else if (subtype.IsName(k.image))
                AddImage(value, 0);
        }
    }
    PDFObj shadings = resources.Get(k.shading).Resolve();
    if (shadings.GetKind() == kPDFDictionary)
        for (int32_t p = shadings.GetFirstKeyPos(); shadings.IsValidKeyPos(p); p = shadings.GetNextKeyPos(p))
            AddOnce(shadings_, shadings.GetValueAt(p));
    PDFObj patterns = resources.Get(k.pattern).Resolve();
    if (patterns.GetKind() == kPDFDictionary) {
        for (int32_t p = patterns.GetFirstKeyPos(); patterns.IsValidKeyPos(p); p = patterns.GetNextKeyPos(p)) {
            PDFObj pattern = patterns.GetValueAt(p).Resolve();
            if (!IsDictOrStream(pattern))
                continue;
            PDFObj patternType = pattern.Get(k.patternType);
            if (patternType.IsInt(1) && pattern.Get(k.paintType).IsInt(1)) {
                PDFObj own = pattern.Get(k.resources);
                if (IsKind(own, kPDFDictionary) && IndexOfEntry(resources_, own) < 0)
                    AppendResources(own);
            } else if (patternType.IsInt(2)) {
                PDFObj shading = pattern.Get(k.shading);
                if (!shading.Resolve().IsNull())
                    AddOnce(shadings_, shading);
                PDFObj gs = pattern.Get(k.extGState);
                if (IsKind(gs, kPDFDictionary))
                    AddExtGState(gs);
            }
        }
    }
    PDFObj states = resources.Get(k.extGState).Resolve();
    if (states.GetKind() == kPDFDictionary)
        for (int32_t p = states.GetFirstKeyPos(); states.IsValidKeyPos(p); p = states.GetNextKeyPos(p))
            AddExtGState(states.GetValueAt(p));
}

void PDFInfo::AddForm(const PDFObj& form)
{
    if (form.Resolve().IsNull() || !AddOnce(forms_, form))
        return;
    AddGroup(Entry(form, Names().group));
    ScanResources(form);
}

void PDFInfo::AddImage(const PDFObj& image, int32_t chainDepth)
{
    if (!image.IsRef() || doc_->IsMarked(image.GetRefObjNum()))
        return;
    // A soft-mask chain that leads back to an image of the chain ends there.
    if (chainDepth > 0 && IndexOfEntry(maskChain_, image) >= 0)
        return;
    images_.Add(image);
    const InfoNames& k = Names();
    PDFObj mask = Entry(image, k.sMask);
    if (IsDictOrStream(mask) && Entry(mask, k.subtype).Resolve().IsName(k.image)) {
        if (chainDepth == 0)
            maskChain_.RemoveAll();
        maskChain_.Add(image);
        AddImage(mask, chainDepth + 1);
        if (chainDepth == 0)
            maskChain_.RemoveAll();
    }
}

void PDFInfo::AddExtGState(const PDFObj& gs)
{
    if (gs.Resolve().IsNull() || !AddOnce(extGStates_, gs))
        return;
    const InfoNames& k = Names();
    PDFObj mask = Entry(gs, k.sMask);
    if (!IsKind(mask, kPDFDictionary))
        return;
    PDFObj subtype = Entry(mask, k.subtype).Resolve();
    if (subtype.IsName(k.image))
        AddImage(mask, 0);
    else if (subtype.IsName(k.form))
        AddForm(mask);
    PDFObj g = Entry(mask, k.g);
    PDFObj gType = Entry(g, k.subtype).Resolve();
    if (gType.IsName(k.image))
        AddImage(g, 0);
    else if (gType.IsName(k.form))
        AddForm(g);
}

void PDFInfo::AddGroup(const PDFObj& group)
{
    if (group.Resolve().IsNull() || !AddOnce(groups_, group))
        return;
    PDFObj cs = Entry(group, Names().cs);
    if (!cs.Resolve().IsNull())
        AddOnce(groupColorSpaces_, cs);
}

// ---- colour spaces ---------------------------------------------------------------------------

void PDFInfo::AddColorSpace(const PDFObj& space, int32_t bits)
{
    int32_t at = IndexOfEntry(colorSpaces_, space);
    if (at >= 0) {
        colorSpaceUsage_.ElementAt(at) |= bits;
        return;
    }
    colorSpaces_.Add(space);
    colorSpaceUsage_.Add(bits);
}

void PDFInfo::CollectColorSpaces()
{
    const InfoNames& k = Names();
    for (int32_t i = 0, n = resources_.GetCount(); i < n; ++i) {
        PDFObj spaces = Entry(resources_.GetAt(i), k.colorSpace).Resolve();
        if (spaces.GetKind() != kPDFDictionary)
            continue;
        for (int32_t p = spaces.GetFirstKeyPos(); spaces.IsValidKeyPos(p); p = spaces.GetNextKeyPos(p)) {
            PDFName key = spaces.GetKeyAt(p);
            PDFObj value = spaces.GetValueAt(p);
            if (key != k.hlValues && key != k.hlMap && !value.Resolve().IsNull())
                AddColorSpace(value, kResourceColorSpace);
        }
    }
    for (int32_t i = 0, n = images_.GetCount(); i < n; ++i) {
        PDFObj space = Entry(images_.GetAt(i), k.colorSpace);
        if (space.Resolve().IsNull())
            space = Entry(images_.GetAt(i), k.cs);
        if (!space.Resolve().IsNull())
            AddColorSpace(space, kUsedByImage);
    }
    for (int32_t i = 0, n = shadings_.GetCount(); i < n; ++i) {
        PDFObj shading = shadings_.GetAt(i);
        if (!IsDictOrStream(shading))
            continue;
        PDFObj space = Entry(shading, k.colorSpace);
        if (!space.Resolve().IsNull())
            AddColorSpace(space, kUsedByShading);
    }
    for (int32_t i = colorSpaces_.GetCount() - 1; i >= 0; --i) {
        if (!PDFIsArrayOfFamily(colorSpaces_.GetAt(i), k.indexed, 2))
            continue;
        PDFObj base = colorSpaces_.GetAt(i).Resolve().GetAt(1);
        if (!base.Resolve().IsNull())
            AddColorSpace(base, colorSpaceUsage_.GetAt(i) | kIndexedBase);
    }
}

// ---- spot colours and printing order ---------------------------------------------------------

void PDFInfo::CollectSpotColors()
{
    const InfoNames& k = Names();
    HLArray<HLString> spots;
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        const PDFObj& space = colorSpaces_.GetAt(i);
        if (!PDFIsArrayOfFamily(space, k.separation, 2) && !PDFIsArrayOfFamily(space, k.deviceN, 2))
            continue;
        HLChannelNames names = PDFGetChannelNames(space);
        for (int32_t j = 0, m = names.GetCount(); j < m; ++j) {
            HLString name = names.GetName(j);
            bool present = false;
            for (int32_t s = 0; s < spots.GetCount() && !present; ++s)
                present = spots.GetAt(s) == name;
            if (!present && !IsProcessName(name))
                spots.Add(name);
        }
    }
    HLSortStringsClass sorter(&spots, false);
    sorter.QuickSort();
    spotColors_.SetNames(spots);
    spotColors_.SetColorType(0);
}

void PDFInfo::CollectDeviceNColorants()
{
    const InfoNames& k = Names();
    deviceNColorants_.RemoveAll();
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        const PDFObj& space = colorSpaces_.GetAt(i);
        if (!PDFIsArrayOfFamily(space, k.deviceN, 5))
            continue;
        PDFObj colorants = Entry(space.Resolve().GetAt(4), k.colorants).Resolve();
        if (colorants.GetKind() != kPDFDictionary)
            continue;
        for (int32_t p = colorants.GetFirstKeyPos(); colorants.IsValidKeyPos(p); p = colorants.GetNextKeyPos(p))
            AddOnce(deviceNColorants_, colorants.GetValueAt(p));
    }
}

void PDFInfo::CollectPrintingOrder()
{
    const InfoNames& k = Names();
    printingOrder_.RemoveAll();
    PDFDoc* doc = doc_.GetPtr();
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kSource, 150);
    PDFObj intents = Entry(doc->GetRoot(), doc->GetName("OutputIntents")).Resolve();
    if (intents.GetKind() == kPDFArray) {
        PDFName outputIntent = doc->GetName("OutputIntent"), s = doc->GetName("S"), pdfx = doc->GetName("GTS_PDFX");
        for (int32_t i = 0, n = intents.GetArraySize(); i < n; ++i) {
            PDFObj intent = intents.GetAt(i).Resolve();
            if (intent.GetKind() != kPDFDictionary || !intent.Get(k.type).Resolve().IsName(outputIntent) ||
                !intent.Get(s).Resolve().IsName(pdfx))
                continue;
            PDFObj hints = intent.Get(k.mixingHints).Resolve();
            if (hints.GetKind() != kPDFDictionary)
                continue;
            PDFObj order = hints.Get(k.printingOrder);
            if (IsKind(order, kPDFArray))
                AppendOrderNames(order, printingOrder_, true);
        }
    }
    if (printingOrder_.GetCount() >= spotColors_.GetCount())
        return;

    HLArray<HLChannelNames> orders;
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        PDFObj space = colorSpaces_.GetAt(i);
        if (PDFIsArrayOfFamily(space, k.indexed, 2))
            space = space.Resolve().GetAt(1);
        PDFObj array = space.Resolve();
        if (array.GetKind() != kPDFArray || array.GetArraySize() != 5 || !PDFIsArrayOfFamily(array, k.deviceN, 5))
            continue;
        if (!IsKind(array.GetAt(4), kPDFDictionary))
            continue;
        PDFObj hints = Entry(array.GetAt(4), k.mixingHints).Resolve();
        if (hints.GetKind() != kPDFDictionary)
            continue;
        PDFObj order = hints.Get(k.printingOrder);
        if (!IsKind(order, kPDFArray))
            continue;
        HLChannelNames names;
        AppendOrderNames(order, names, false);
        orders.Add(names);
    }
    HLChannelNames all;
    for (int32_t i = 0, n = orders.GetCount(); i < n; ++i)
        all.AddNames(orders.GetAt(i));
    HLChannelNames remaining = spotColors_;
    remaining.RemoveNames(printingOrder_);
    for (int32_t i = 0, n = orders.GetCount(); i < n; ++i)
        orders.ElementAt(i).KeepNames(spotColors_);
    for (int32_t i = remaining.GetCount() - 1; i >= 0; --i)
        if (!all.Contains(remaining.GetName(i)))
            remaining.Remove(i);
    for (int32_t i = 0, n = orders.GetCount(); i < n && remaining.GetCount() > 0; ++i) {
        const HLChannelNames& order = orders.GetAt(i);
        if (order.GetCount() < remaining.GetCount() || !order.ContainsAll(remaining))
            continue;
        for (int32_t j = 0, m = order.GetCount(); j < m; ++j)
            if (!printingOrder_.Contains(order.GetName(j)))
                printingOrder_.Append(order.GetName(j));
        remaining.RemoveAll();
    }
    while (remaining.GetCount() > 0) {
        int32_t chosen = 0;
        for (int32_t r = 0, rn = remaining.GetCount(); r < rn; ++r) {
            bool qualifies = true;
            for (int32_t i = 0, n = orders.GetCount(); i < n && qualifies; ++i)
                qualifies = orders.GetAt(i).Find(remaining.GetName(r)) <= 0;
            if (qualifies) {
                chosen = r;
                break;
            }
        }
        HLString name = remaining.GetName(chosen);
        printingOrder_.Append(name);
        for (int32_t i = 0, n = orders.GetCount(); i < n; ++i) {
            int32_t at = orders.GetAt(i).Find(name);
            if (at >= 0)
                orders.ElementAt(i).Remove(at);
        }
        remaining.Remove(chosen);
    }
}

bool PDFInfo::HasSpotColors() const
{
    const InfoNames& k = Names();
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        const PDFObj& space = colorSpaces_.GetAt(i);
        PDFName family = PDFGetColorSpaceName(space);
        if (family != k.separation && family != k.deviceN)
            continue;
        if (!cmyk.ContainsAll(PDFGetChannelNames(space)))
            return true;
    }
    return false;
}

bool PDFInfo::HasColorSpaceFamily(PDFName family) const
{
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i)
        if (PDFGetColorSpaceName(colorSpaces_.GetAt(i)) == family)
            return true;
    return false;
}

HLVector& PDFInfo::GetSpotColorValue(HLVector& out, const HLString& name, HLColorType preferred, int32_t sources,
                                     bool required) const
{
    const InfoNames& k = Names();
    HLArray<PDFObj> candidates;
    if (sources & kFromDeviceNColorants)
        for (int32_t i = 0, n = deviceNColorants_.GetCount(); i < n; ++i)
            if (PDFGetChannelNames(deviceNColorants_.GetAt(i)).Contains(name))
                candidates.Add(deviceNColorants_.GetAt(i));
    if (sources & kFromSeparations)
        for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i)
            if (PDFIsArrayOfFamily(colorSpaces_.GetAt(i), k.separation, 2) &&
                PDFGetChannelNames(colorSpaces_.GetAt(i)).Contains(name))
                candidates.Add(colorSpaces_.GetAt(i));
    if (sources & kFromDeviceN) {
        // Spaces of that one colorant come before those that mix it with others.
        for (bool single : {true, false})
            for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
                if (!PDFIsArrayOfFamily(colorSpaces_.GetAt(i), k.deviceN, 2))
                    continue;
                HLChannelNames names = PDFGetChannelNames(colorSpaces_.GetAt(i));
                if ((!single || names.GetCount() == 1) && names.Contains(name))
                    candidates.Add(colorSpaces_.GetAt(i));
            }
    }
    if (candidates.GetCount() == 0) {
        if (required)
            HLRaise(NotFound, nullptr, kSource, 620);
        out = HLVector();
        return out;
    }
    PDFObj chosen = candidates.GetAt(0);
    if (preferred != 0)
        for (int32_t i = 0, n = candidates.GetCount(); i < n; ++i) {
            PDFObj space = candidates.GetAt(i).Resolve();
            if (PDFGetColorSpaceColorType(space.GetAt(2)) == preferred) {
                chosen = candidates.GetAt(i);
                break;
            }
        }
    HLChannelNames names = PDFGetChannelNames(chosen);
    HLVector start = HLChannelPrimary(names.GetColorType(), names.Find(name));
    HLObjectPtr<HLTrafoList> tint(PDFMakeTintTrafo(chosen), true);
    if (!tint.GetPtr())
        HLRaise(NotFound, nullptr, kSource, 640);
    HLVector value = tint->DoTrafo(start);
    // A tint function whose outputs do not fill the alternate space gives no colour of it.
    if (value.GetDim() < 1 || value.GetDim() != HLColorTypeChannels(value.GetColorType()))
        HLRaise(NotFound, nullptr, kSource, 645);
    out = value;
    return out;
}
