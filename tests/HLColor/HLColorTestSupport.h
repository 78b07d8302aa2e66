// Shared helpers of the colour tests: a colour vector checked value by value, and a typed
// transform whose types the test chooses.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// A matrix of the type with one column per list of channel values (missing values stay 0).
inline HLMatrix ColorColumns(HLColorType type, std::initializer_list<std::initializer_list<double>> columns)
{
    HLMatrix m(HLColorTypeChannels(type), static_cast<int32_t>(columns.size()), type);
    m.Fill(0);
    int32_t j = 0;
    for (const auto& column : columns) {
        int32_t c = 0;
        for (double v : column)
            m.GetRef(c++, j) = v;
        ++j;
    }
    return m;
}

// An XYZ colour.
inline HLVector XYZ(double x, double y, double z)
{
    return HLVector(3, HLColorTypes::kXYZ, x, y, z);
}

// The vector has the type and, within the tolerance, the values.
inline void ExpectColor(const HLVector& v, HLColorType type, const std::vector<double>& values,
                        double tolerance = 0)
{
    EXPECT_EQ(v.GetColorType(), type);
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(v.At(static_cast<int32_t>(i)), values[i], tolerance) << "channel " << i;
}

// A transform of settable types that keeps the first values, as many as its destination has.
class HLTestTypedTrafo : public HLColorTypeTrafo
{
public:
    HLTestTypedTrafo(HLColorType src, HLColorType dst) : src_(src), dst_(dst) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    void SetTypes(HLColorType src, HLColorType dst)
    {
        src_ = src;
        dst_ = dst;
    }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(GetDstDim(in.GetDim()), dst_);
        for (int32_t i = 0; i < out.GetDim() && i < in.GetDim(); ++i)
            out[i] = in.At(i);
        return out;
    }

private:
    HLColorType src_;
    HLColorType dst_;
};
