// The transforms a profile builds from its tags: LUT-tag chains, the matrix/TRC chains of RGB
// profiles and the gray tone curve, with the choice of the A2B/B2A tag for an intent.
#include <algorithm>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLColor/ICC/HLICC4LutTrafos.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafoList.h"

namespace HLICCTagTrafosLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";
// The engine intents that keep the profile's black: "HLRelative", "HLAbsolute",
// "RelativeLightness".
constexpr int32_t kFirstBlackIntent = 17;
constexpr int32_t kLastBlackIntent = 19;
constexpr int32_t kHeaderIntent = 20;

bool IsA2BSignature(uint32_t signature)
{
    return signature == HLICCSig("A2B0") || signature == HLICCSig("A2B1") || signature == HLICCSig("A2B2");
}

// The tables of the perceptual and saturation intents carry the version-4 reference black.
bool HasPerceptualBlack(uint32_t signature)
{
    return signature == HLICCSig("A2B0") || signature == HLICCSig("A2B2") || signature == HLICCSig("B2A0") ||
           signature == HLICCSig("B2A2");
}

HLICCLutTag* AsLutTag(HLICCTag* tag)
{
    return tag ? static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag")) : nullptr;
}

HLICC4LutTag* As4LutTag(HLICCTag* tag)
{
    return tag ? static_cast<HLICC4LutTag*>(tag->DynamicCast("HLICC4LutTag")) : nullptr;
}

// The engine's gray is an amount of ink (0 is white), a table's gray a lightness (0 is black).
// The curves of an 'mft1'/'mft2' tag take the turn into their own; the curves of an 'mAB '/'mBA '
// tag are the file's, so its table gets the turn as a step of its own on each gray side.
HLTrafo* GrayTurn()
{
    HLObjectPtr<HLVectorLinearization> turn(new HLVectorLinearization(), true);
    turn->SetChannelCount(1);
    turn->GetCurve(0).SetValues(HLVector(2, 0, 1.0, 0.0));
    turn->AddRef();
    return turn.GetPtr();
}

}  // namespace HLICCTagTrafosLocal

uint32_t HLICCProfile::GetA2BSignature(int32_t intent)
{
    if (intent == HLICCTagTrafosLocal::kHeaderIntent)
        intent = static_cast<int32_t>(GetHeader()->intent);
    uint32_t signature = intent == 0 || intent == 11 ? HLICCSig("A2B0")
                         : intent == 2              ? HLICCSig("A2B2")
                                                    : HLICCSig("A2B1");
    return FindTag(signature, true) ? signature : HLICCSig("A2B0");
}

uint32_t HLICCProfile::GetB2ASignature(int32_t intent)
{
    // 'A2Bn' and 'B2An' differ in their first and third characters only.
    const uint32_t a2b = GetA2BSignature(intent);
    return (a2b & 0x0000FF) | (HLICCSig("B2A0") & 0xFFFFFF00);
}

int32_t HLICCProfile::GetGridPoints(uint32_t signature)
{
    HLICCTag* tag = FindTag(signature, true);
    if (HLICCLutTag* lut = HLICCTagTrafosLocal::AsLutTag(tag))
        return lut->GetGridPoints();
    if (HLICC4LutTag* lut4 = HLICCTagTrafosLocal::As4LutTag(tag)) {
        HLCLUT clut = lut4->GetCLUT();
        int32_t points = 0;
        for (int32_t d = 0; d < clut.GetInputChannels(); ++d)
            points = std::max(points, clut.GetGridPoints(d));
        return points;
    }
    return 0;
}

HLTrafo* HLICCProfile::CreateLutTrafo(uint32_t signature)
{
    using namespace HLICCTagTrafosLocal;
    HLICCTag* tag = FindTag(signature, true);
    HLICCLutTag* lut = AsLutTag(tag);
    HLICC4LutTag* lut4 = As4LutTag(tag);
    if (!lut && !lut4)
        HLRaise(MissingICCTag, nullptr, kSource, 3010);

    const uint32_t space = HLNormalizeColorSpaceSignature(GetColorSpace());
    const uint32_t pcs = GetPCS();
    const HLColorType inType = IsA2BSignature(signature) ? space : pcs;
    const HLColorType outType = IsA2BSignature(signature) ? pcs : space;
    int32_t mode = HLICCLutWeightMode::kMultilinear;
    if (HLIsInkColorType(inType) || (HLIsDeviceColorType(inType) && HLIsDeviceColorType(outType)) ||
        (HLIsDeviceColorType(inType) && GetDeviceClass() == HLICCSig("prtr")))
        mode = HLICCLutWeightMode::kSimplexBlack;
    else if (inType == HLColorTypes::kXYZ)
        mode = HLICCLutWeightMode::kSimplex;
    const bool version4 = GetHeader()->version >= 0x04000000 && HasPerceptualBlack(signature);

    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(new HLDefaultColorTrafo(0, inType), true);
    if (version4 && HLIsCIEColorType(inType)) {
        list->Append(new HLZeroToICC4PerceptualBlackPointTrafo(), true);
        // The black-point transforms answer in XYZ; the table wants its own PCS.
        if (inType != HLColorTypes::kXYZ)
            list->Append(new HLDefaultColorTrafo(0, inType), true);
    }
    list->Append(new HLColor2NormTrafo(inType), true);

    if (lut4) {
        HLObjectPtr<HLTrafoList> elements(new HLTrafoList(), true);
        lut4->AppendElements(elements.Get(), mode);
        if (inType == HLColorTypes::kLab) {
            // Does the table expect the engine's neutral a*/b* of 0.5 or the version-4 128/255?
            // Whichever brings the Lab white closer to the white of the output side wins; a
            // tie keeps the engine's. The table answers in its own encoding, so a Lab output
            // white is compared in the version-4 encoding that the output adaptation undoes.
            HLVector c(3, HLNormColorType(3), 1.0, 0.5, 0.5);
            HLObjectPtr<HLAdaptICC4LabNorm> up(new HLAdaptICC4LabNorm(true), true);
            HLVector b = up->DoTrafo(c);
            HLVector w = HLColorToNorm(HLColorConvert(outType, HLVector(3, HLColorTypes::kLab, 100.0, 0.0, 0.0)));
            if (outType == HLColorTypes::kLab)
                w = up->DoTrafo(w);
            HLVector fromC = elements->DoTrafo(c);
            HLVector fromB = elements->DoTrafo(b);
            if (w.SquareDistance(fromC) > w.SquareDistance(fromB))
                list->Append(up.Get(), false);
        }
        if (inType == HLColorTypes::kGray)
            list->Append(GrayTurn(), true);
        list->AppendList(elements.Get(), false);
        if (outType == HLColorTypes::kGray)
            list->Append(GrayTurn(), true);
        if (outType == HLColorTypes::kLab)
            list->Append(new HLAdaptICC4LabNorm(false), true);
    } else {
        const bool labToLab = inType == HLColorTypes::kLab && outType == HLColorTypes::kLab;
        if (inType == HLColorTypes::kXYZ)
            list->Append(lut->CreateMatrixTrafo(), true);
        list->Append(lut->CreateInputTrafo(labToLab ? 0 : inType), true);
        list->Append(lut->CreateLutTrafo(mode), true);
        list->Append(lut->CreateOutputTrafo(labToLab ? 0 : outType), true);
    }

    list->Append(new HLNorm2ColorTrafo(outType), true);
    if (version4 && HLIsCIEColorType(outType)) {
        list->Append(new HLICC4ToZeroPerceptualBlackPointTrafo(), true);
        if (outType != HLColorTypes::kXYZ)
            list->Append(new HLDefaultColorTrafo(0, outType), true);
    }
    return HLICCHandOver(list);
}

void HLICCProfile::LoadCurve(HLCurveLinearization* curve, uint32_t signature)
{
    if (!curve)
        HLRaise(ArgErr, nullptr, HLICCTagTrafosLocal::kSource, 3110);
    HLLoadCurveFromTag(*curve, FindTag(signature, true));
}

void HLICCProfile::LoadGrayTRC(HLVectorLinearization* curves)
{
    if (!curves)
        HLRaise(ArgErr, nullptr, HLICCTagTrafosLocal::kSource, 3120);
    curves->SetChannelCount(1);
    LoadCurve(&curves->GetCurve(0), HLICCSig("kTRC"));
}

void HLICCProfile::LoadRGBTRC(HLVectorLinearization* curves)
{
    if (!curves)
        HLRaise(ArgErr, nullptr, HLICCTagTrafosLocal::kSource, 3130);
    curves->SetChannelCount(3);
    LoadCurve(&curves->GetCurve(0), HLICCSig("rTRC"));
    LoadCurve(&curves->GetCurve(1), HLICCSig("gTRC"));
    LoadCurve(&curves->GetCurve(2), HLICCSig("bTRC"));
}

HLColorLinearization* HLICCProfile::CreateGrayTRCLinearization()
{
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(HLColorTypes::kGray), true);
    LoadGrayTRC(curves.Get());
    return HLICCHandOver(curves);
}

HLGrayTRCTrafo* HLICCProfile::CreateGrayTRCTrafo(bool grayToPCS)
{
    HLObjectPtr<HLGrayTRCTrafo> trafo(new HLGrayTRCTrafo(), true);
    LoadGrayTRC(trafo->GetLinearization());
    trafo->SetSrcType(grayToPCS ? HLColorTypes::kGray : GetPCS());
    trafo->SetDstType(grayToPCS ? GetPCS() : HLColorTypes::kGray);
    return HLICCHandOver(trafo);
}

void HLICCProfile::LoadRGBColorants(HLRGBXYZBaseTrafo* trafo, int32_t intent)
{
    using namespace HLICCTagTrafosLocal;
    if (!trafo)
        HLRaise(ArgErr, nullptr, kSource, 3210);
    HLVector red, green, blue;
    GetPrimaries(red, green, blue);
    trafo->SetPrimaries(red, green, blue);
    if (intent >= kFirstBlackIntent && intent <= kLastBlackIntent) {
        HLVector black(3, HLColorTypes::kXYZ, 0.0, 0.0, 0.0);
        HLICCTag* tag = FindTag(HLICCSig("bkpt"), true);
        if (HLCastBase* xyz = tag ? tag->DynamicCast("HLICCXYZTag") : nullptr) {
            black = static_cast<HLICCXYZTag*>(xyz)->GetXYZ();
            black *= 100.0;
            black.SetColorType(HLColorTypes::kXYZ);
        }
        trafo->SetBlack(black);
    }
    trafo->SetClipRGB(true);
    trafo->SetClipXYZ(true);
}

namespace HLICCTagTrafosLocal {

// The matrix transform and the TRC curves of an RGB profile; the curves do not count as channel
// by channel, since they sit in front of a matrix.
void MatrixTRCParts(HLICCProfile& profile, int32_t intent, bool toRGB, HLObjectPtr<HLRGBXYZMatrixTrafo>& matrix,
                    HLObjectPtr<HLColorLinearization>& curves)
{
    matrix.Set(toRGB ? new HLRGBXYZMatrixTrafo(HLColorTypes::kXYZ, HLColorTypes::kRGB)
                     : new HLRGBXYZMatrixTrafo(HLColorTypes::kRGB, HLColorTypes::kXYZ),
               true);
    profile.LoadRGBColorants(matrix.Get(), intent);
    curves.Set(new HLColorLinearization(HLColorTypes::kRGB), true);
    profile.LoadRGBTRC(curves.Get());
    if (toRGB)
        curves->Invert();
    curves->SetChannelInfo(1, 0);
}

}  // namespace HLICCTagTrafosLocal

HLTrafo* HLICCProfile::CreateRGBToXYZTrafo(int32_t intent)
{
    HLObjectPtr<HLRGBXYZMatrixTrafo> matrix;
    HLObjectPtr<HLColorLinearization> curves;
    HLICCTagTrafosLocal::MatrixTRCParts(*this, intent, false, matrix, curves);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(new HLDefaultColorTrafo(HLColorTypes::kRGB, HLColorTypes::kRGB), true);
    list->Append(curves.Get(), false);
    list->Append(matrix.Get(), false);
    list->Append(new HLDefaultColorTrafo(0, HLColorTypes::kXYZ), true);
    return HLICCHandOver(list);
}

HLTrafo* HLICCProfile::CreateXYZToRGBTrafo(int32_t intent)
{
    HLObjectPtr<HLRGBXYZMatrixTrafo> matrix;
    HLObjectPtr<HLColorLinearization> curves;
    HLICCTagTrafosLocal::MatrixTRCParts(*this, intent, true, matrix, curves);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(new HLDefaultColorTrafo(HLColorTypes::kXYZ, HLColorTypes::kXYZ), true);
    list->Append(matrix.Get(), false);
    list->Append(curves.Get(), false);
    list->Append(new HLDefaultColorTrafo(0, HLColorTypes::kRGB), true);
    return HLICCHandOver(list);
}
