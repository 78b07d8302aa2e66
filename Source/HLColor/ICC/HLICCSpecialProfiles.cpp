#include "HLColor/ICC/HLICCSpecialProfiles.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLLinkFromTrafoList.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"

namespace {

void SpecialProfileHeader(HLICCProfileBasic& profile, uint32_t deviceClass)
{
    HLICCHeader* header = profile.GetHeader();
    header->deviceClass = deviceClass;
    header->colorSpace = HLICCSig("XYZ ");
    header->pcs = HLICCSig("XYZ ");
}

}  // namespace

HLICCProfileSpace::HLICCProfileSpace()
{
    SpecialProfileHeader(*this, HLICCSig("spac"));
}

HLICCProfileAbst::HLICCProfileAbst()
{
    SpecialProfileHeader(*this, HLICCSig("abst"));
}

namespace HLICCSpecialProfilesLocal {

// An XYZ-to-XYZ 'mft2' table of the smallest geometry that holds the matrix, added to the
// profile (replacing one of the signature).
void AddMatrixTable(HLICCProfileBasic& profile, uint32_t signature, const HLMatrix& matrix)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(3, 3, 2, 2, 2);
    tag->FillDefault(HLColorTypes::kXYZ, HLColorTypes::kXYZ);
    tag->SetMatrix(matrix);
    profile.AddTag(tag.Get(), false);
}

}  // namespace HLICCSpecialProfilesLocal

void HLICCProfileAbst::SetMatrix(const HLMatrix& matrix)
{
    GetHeader()->colorSpace = HLICCSig("XYZ ");
    GetHeader()->pcs = HLICCSig("XYZ ");
    HLICCSpecialProfilesLocal::AddMatrixTable(*this, HLICCSig("A2B0"), matrix);
}

void HLICCProfileSpace::SetMatrix(const HLMatrix& matrix)
{
    GetHeader()->colorSpace = HLICCSig("XYZ ");
    GetHeader()->pcs = HLICCSig("XYZ ");
    HLICCSpecialProfilesLocal::AddMatrixTable(*this, HLICCSig("A2B0"), matrix);
    HLICCSpecialProfilesLocal::AddMatrixTable(*this, HLICCSig("B2A0"), Inverse(matrix));
}

void HLICCProfileAbst::SetTrafo(HLTrafo* trafo, int32_t gridPoints, HLProgress* progress)
{
    if (!trafo)
        return;
    const HLColorType space = trafo->GetSrcType();
    const HLColorType pcs = trafo->GetDstType(space);
    HLObjectPtr<HLTrafoList> lists[3] = {HLObjectPtr<HLTrafoList>(new HLTrafoList(), true),
                                         HLObjectPtr<HLTrafoList>(new HLTrafoList(), true),
                                         HLObjectPtr<HLTrafoList>(new HLTrafoList(), true)};
    HLLinkFromTrafoList(trafo, lists[0].Get(), lists[1].Get(), lists[2].Get(), gridPoints);
    HLTrafoList* parts[3] = {};
    for (int32_t k = 0; k < 3; ++k) {
        if (lists[k]->GetCount() == 0)
            continue;
        HLNormalizeTrafoList(lists[k].Get());
        parts[k] = lists[k].Get();
    }
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B0"), HLICCSig("mft2")), true);
    tag->Allocate(HLColorTypeChannels(space), HLColorTypeChannels(pcs), 256, 256, gridPoints);
    tag->FillDefault(space, pcs);
    tag->SetInputTables(parts[0], space, pcs);
    tag->SetCLUT(parts[1], progress);
    tag->SetOutputTables(parts[2], space, pcs);
    // The header changes only with a complete table.
    GetHeader()->colorSpace = space;
    GetHeader()->pcs = pcs;
    AddTag(tag.Get(), false);
}
