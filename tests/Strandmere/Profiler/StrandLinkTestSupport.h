// Helpers of the device-link tests: the second printing condition of the links, and colours
// converted through a written link by LittleCMS.
#pragma once
#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <utility>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"

// The printing condition the links print on, besides the printer fixture: perceptual tables
// alone, on coarser grids, whose black prints lighter.
inline HLObjectPtr<HLICCProfile> StrandMakeSecondPrinter()
{
    HLPrinterFixtureOptions options;
    options.a2bGrid = 5;
    options.b2aGrid = 9;
    options.allIntents = false;
    options.moveBlack = true;
    options.perceptualBlack = HLVector(3, HLColorTypes::kLab, 12.0, 0.0, 0.0);
    return HLMakePrinterFixture(options);
}

// Option keys and values a test sets before the calculation.
using StrandLinkOptions = std::vector<std::pair<const char*, const char*>>;

// The colours converted by LittleCMS through the link's table (doubles, 0-100 for inks, 0-1 for RGB).
inline std::vector<std::vector<double>> StrandLinkConvert(const HLBytes& bytes, cmsUInt32Number format,
                                                   const std::vector<std::vector<double>>& colours)
{
    HLLcmsProfile lcms(bytes);
    EXPECT_TRUE(lcms);
    if (!lcms)
        return {};
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), format, nullptr, format, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    std::vector<std::vector<double>> out;
    for (const auto& c : colours) {
        std::vector<double> o(c.size());
        cmsDoTransform(t, c.data(), o.data(), 1);
        out.push_back(o);
    }
    cmsDeleteTransform(t);
    return out;
}

inline void StrandExpectColour(const std::vector<double>& got, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
}

// The bytes of a tag as LittleCMS reads them raw, empty when missing.
inline std::string StrandRawTag(const HLLcmsProfile& profile, uint32_t signature)
{
    const cmsTagSignature sig = static_cast<cmsTagSignature>(signature);
    const cmsUInt32Number size = cmsReadRawTag(profile.Get(), sig, nullptr, 0);
    std::string bytes(size, '\0');
    if (size > 0)
        cmsReadRawTag(profile.Get(), sig, bytes.data(), size);
    return bytes;
}

// The contents of a 'data' tag behind its type signature, reserved word and flag.
inline std::string StrandDataTagContents(const HLLcmsProfile& profile, uint32_t signature)
{
    const std::string raw = StrandRawTag(profile, signature);
    if (raw.size() < 12 || raw.compare(0, 4, "data") != 0)
        return std::string();
    return raw.substr(12);
}
