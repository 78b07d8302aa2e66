#include "HLColor/ICC/HLICCSpecialProfiles.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/HLLinkFromTrafoList.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"

namespace {

void SpecialProfileHeader(HLICCProfileBasic& profile, uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs)
{
    HLICCHeader* header = profile.GetHeader();
    if (deviceClass)
        header->deviceClass = deviceClass;
    header->colorSpace = colorSpace;
    header->pcs = pcs;
}

// A three-channel XYZ table whose only content is the matrix: two-entry ramps, the identity grid
// of two points, added to the profile under the signature.
void SpecialProfileAddMatrixTag(HLICCProfileBasic& profile, uint32_t signature, const HLMatrix& matrix)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(3, 3, 2, 2, 2);
    tag->FillDefault(HLColorTypes::kXYZ, HLColorTypes::kXYZ);
    tag->SetMatrix(matrix);
    profile.AddTag(tag.Get(), false);
}

// The list, normalised at its typed ends, or null when the split left it empty.
HLTrafoList* SpecialProfilePart(HLObjectPtr<HLTrafoList>& list)
{
    if (list->GetCount() == 0)
        return nullptr;
    HLNormalizeTrafoList(list.Get());
    return list.Get();
}

}  // namespace

HLICCProfileSpace::HLICCProfileSpace()
{
    SpecialProfileHeader(*this, HLICCSig("spac"), HLICCSig("XYZ "), HLICCSig("XYZ "));
}

void HLICCProfileSpace::SetMatrix(const HLMatrix& matrix)
{
    SpecialProfileHeader(*this, 0, HLICCSig("XYZ "), HLICCSig("XYZ "));
    SpecialProfileAddMatrixTag(*this, HLICCSig("A2B0"), matrix);
    SpecialProfileAddMatrixTag(*this, HLICCSig("B2A0"), Inverse(matrix));
}

HLICCProfileAbst::HLICCProfileAbst()
{
    SpecialProfileHeader(*this, HLICCSig("abst"), HLICCSig("XYZ "), HLICCSig("XYZ "));
}

void HLICCProfileAbst::SetMatrix(const HLMatrix& matrix)
{
    SpecialProfileHeader(*this, 0, HLICCSig("XYZ "), HLICCSig("XYZ "));
    SpecialProfileAddMatrixTag(*this, HLICCSig("A2B0"), matrix);
}

void HLICCProfileAbst::SetTrafo(HLTrafo* trafo, int32_t gridPoints, HLProgress* progress)
{
    if (!trafo)
        return;
    const HLColorType srcType = trafo->GetSrcType();
    const HLColorType dstType = trafo->GetDstType(0);
    SpecialProfileHeader(*this, 0, srcType, dstType);
    HLObjectPtr<HLTrafoList> in(new HLTrafoList(), true);
    HLObjectPtr<HLTrafoList> grid(new HLTrafoList(), true);
    HLObjectPtr<HLTrafoList> out(new HLTrafoList(), true);
    HLLinkFromTrafoList(trafo, in.Get(), grid.Get(), out.Get(), gridPoints);
    HLTrafoList* inputCurves = SpecialProfilePart(in);
    HLTrafoList* table = SpecialProfilePart(grid);
    HLTrafoList* outputCurves = SpecialProfilePart(out);

    const int32_t inputs = trafo->GetSrcDim();
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B0"), HLICCSig("mft2")), true);
    tag->Allocate(inputs, trafo->GetDstDim(inputs), 256, 256, gridPoints);
    tag->FillDefault(srcType, dstType);
    tag->SetInputTables(inputCurves, srcType, dstType);
    tag->SetCLUT(table, progress);
    tag->SetOutputTables(outputCurves, srcType, dstType);
    AddTag(tag.Get(), false);
}
