#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// 'RGB ' to 'CMY '-like complement: c = 255 - r on every channel; with planes it converts 8-bit
// pixels by the same rule.
class ComplementTrafo : public HLColorTypeTrafo
{
public:
    explicit ComplementTrafo(bool planes) : planes_(planes) {}
    HLColorType GetSrcType() const override { return kRGB; }
    HLColorType GetDstType(HLColorType) const override { return kRGB; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, kRGB);
        for (int32_t c = 0; c < 3; ++c)
            out.GetRef(c) = 255.0 - in.Get(c);
        return out;
    }
    bool CanConvertPixels8() const override { return planes_; }
    bool CanConvertPixels16() const override { return planes_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < count; ++k)
                out[c][k * outSteps[c]] = uint8_t(255 - in[c][k * inSteps[c]]);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < count; ++k)
                out[c][k * outSteps[c]] = uint16_t(65535 - in[c][k * inSteps[c]]);
    }

private:
    bool planes_;
};

void ConvertPattern(HLPixMap& map, int32_t format)
{
    map.Allocate(5, 4, kRGB, format, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    for (int64_t i = 0; i < map.GetImageBytes(); ++i)
        p[i] = uint8_t(i * 29 + 3);
    map.Unlock();
    map.SetResolutionX(150);
}

TEST(HLPixMapConvert, PlanesVectorsAndCopies)
{
    for (int32_t format : {1, 2}) {
        HLPixMap source;
        ConvertPattern(source, format);
        HLObjectPtr<ComplementTrafo> planes(new ComplementTrafo(true), true);
        HLObjectPtr<ComplementTrafo> vectors(new ComplementTrafo(false), true);
        HLPixMap byPlanes;
        HLPixMapConvertPlanes(byPlanes, source, planes.GetPtr(), nullptr);
        EXPECT_EQ(byPlanes.GetFormat(), format);
        EXPECT_DOUBLE_EQ(byPlanes.GetResolutionX(), 150);
        const uint8_t* in = source.GetAllData();
        std::vector<uint8_t> original(in, in + source.GetImageBytes());
        source.Unlock();
        const uint8_t* out = byPlanes.GetAllData();
        for (size_t i = 0; i < original.size(); ++i)
            ASSERT_EQ(out[i], uint8_t(255 - original[i])) << i;
        byPlanes.Unlock();

        // Without planes the plane conversion refuses, the general one goes by vectors.
        HLError error = Raised([&] { HLPixMapConvertPlanes(byPlanes, source, vectors.GetPtr(), nullptr); });
        EXPECT_EQ(error.GetCode(), ArgErr);
        EXPECT_EQ(error.GetLine(), 97);
        HLPixMap byVectors;
        HLPixMapConvert(byVectors, source, vectors.GetPtr(), nullptr);
        EXPECT_EQ(byVectors.GetFormat(), 1);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(byVectors.GetPixel(x, y).Get(c), 255.0 - source.GetPixel(x, y).Get(c), 0.51);

        HLPixMap copy;
        HLPixMapConvert(copy, source, nullptr, nullptr);
        EXPECT_EQ(copy.GetFormat(), format);
        EXPECT_EQ(copy.GetImageBytes(), source.GetImageBytes());
    }
}

}  // namespace
