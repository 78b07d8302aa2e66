#include "HLColor/ICC/HLICCTableText.h"

#include <algorithm>
#include <limits>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFile.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafo.h"
#include "HLIO/HLGlobalData.h"

namespace HLICCTableTextLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTableText";
constexpr int32_t kFieldBits = 10;
constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;
// The 'mft2' header keeps the grid size in one byte.
constexpr int32_t kMaxGridPoints = 255;
constexpr int32_t kDefaultGridPoints = 33;
constexpr int32_t kTableEntries = 256;

// Field scales of the three PCS channels.
void FieldScales(HLColorType pcsType, double scales[3])
{
    const bool lab = pcsType == HLColorTypes::kLab;
    scales[0] = lab ? 1020.0 : 1023.0;
    scales[1] = lab ? 1024.0 : 1023.0;
    scales[2] = lab ? 1024.0 : 1023.0;
}

// The largest g with g^3 <= n, in integers so an exact cube never falls to the grid below.
int32_t CubeRoot(int64_t n)
{
    int64_t g = 0;
    while ((g + 1) * (g + 1) * (g + 1) <= n && g <= kMaxGridPoints)
        ++g;
    return static_cast<int32_t>(g);
}

}  // namespace HLICCTableTextLocal

HLICCProfileLink* HLReadTableTextAsLink(const HLFileSpec& textSpec, HLColorType pcsType)
{
    using namespace HLICCTableTextLocal;
    HLFile file(textSpec, 1);
    if (file.Length() >= std::numeric_limits<int32_t>::max())
        HLRaise(FormatErr, nullptr, kSource, 1000);
    const HLString text = file.ReadString();
    file.Close();
    const int32_t g = CubeRoot(text.CountTokens());
    if (g < 2 || g > kMaxGridPoints)
        HLRaise(FormatErr, nullptr, kSource, 1010);

    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B0"), HLICCSig("mft2")), true);
    tag->Allocate(3, 3, kTableEntries, kTableEntries, g);
    tag->FillDefault(HLColorTypes::kRGB, pcsType);
    double scales[3];
    FieldScales(pcsType, scales);
    HLString token;
    HLVector node(3, HLNormColorType(3));
    int32_t position = 0;
    const int32_t count = g * g * g;
    for (int32_t i = 0; i < count; ++i) {
        if (text.GetToken(token, position).IsEmpty())
            HLRaise(FormatErr, nullptr, kSource, 1020);
        const uint64_t value = static_cast<uint64_t>(token.ToInt64());
        for (int32_t c = 0; c < 3; ++c)
            node[c] = static_cast<double>((value >> (kFieldBits * (2 - c))) & kFieldMask) / scales[c];
        // The file runs the first channel fastest, the tag the last.
        const int32_t k = ((i % g) * g + (i / g) % g) * g + i / (g * g);
        tag->SetGridNode(k, node);
    }

    HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
    link->GetHeader()->colorSpace = HLColorTypes::kRGB;
    link->GetHeader()->pcs = pcsType;
    link->AddTag(tag.Get(), false);
    link->SetDescription("Untitled.icc");
    link->SetCopyright(HLGetGlobalString("ProfileCopyright", HLGetDefaultCopyrightText(), true));
    link->AddSequenceDescription();
    link->AddRef();
    return link.GetPtr();
}

void HLConvertTableTextToLink(const HLFileSpec& textSpec, const HLFileSpec& profileSpec, HLColorType pcsType)
{
    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(textSpec, pcsType), true);
    link->SetDescription(profileSpec.GetFileName());
    link->WriteToFile(profileSpec, 0, true, true);
}

void HLExportProfileTableText(const HLFileSpec& profileSpec, const HLFileSpec& textSpec, int32_t intent,
                              int32_t gridPoints)
{
    using namespace HLICCTableTextLocal;
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(profileSpec, 2);
    const HLColorType space = profile->GetColorSpace();
    const HLColorType pcs = profile->GetPCS();
    int32_t g = gridPoints;
    if (g < 1)
        g = profile->GetGridPoints(profile->GetA2BSignature(intent));
    if (g < 1)
        g = kDefaultGridPoints;
    // The reader takes no larger grid, and g^3 must stay an int32_t.
    if (g > kMaxGridPoints)
        HLRaise(ArgErr, nullptr, kSource, 1100);
    HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
    double scales[3];
    FieldScales(pcs, scales);
    const int32_t count = g * g * g;
    HLSafeReplaceFile(textSpec, [&](HLStream* stream) {
        HLString line;
        for (int32_t k = 0; k < count; ++k) {
            HLVector grid = GridIndexToVector(k, 3, g);
            std::swap(grid[0], grid[2]);
            HLVector color = trafo->DoTrafo(HLNormToColor(grid, space));
            // An 'XYZ ' profile is written as Lab too, but scaled like every non-Lab type: a
            // reader that takes the file back as 'XYZ ' gets values that are not XYZ.
            if (pcs == kXYZ)
                color = HLColorConvert(kLab, color);
            const HLVector norm = HLColorToNorm(color);
            uint64_t packed = 0;
            for (int32_t c = 0; c < 3; ++c) {
                // Each field is held to its ten bits, so a value at the top never carries into
                // the next field.
                const double v = norm.At(c) > 0.0 ? std::min(norm.At(c), 1.0) : 0.0;
                const uint64_t field = std::min<uint64_t>(static_cast<uint64_t>(v * scales[c] + 0.5), kFieldMask);
                packed = (packed << kFieldBits) | field;
            }
            line.Format("%llu\n", static_cast<unsigned long long>(packed));
            HLStreamWriteString(stream, line);
        }
    });
}
