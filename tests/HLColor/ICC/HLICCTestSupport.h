// Helpers of the ICC tests: profiles written to memory as bytes, LittleCMS as the independent
// reader of what the engine writes, and big-endian reads of raw bytes.
#pragma once
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLXStream.h"

using HLBytes = std::vector<uint8_t>;

inline HLBytes HLWriteProfileBytes(HLICCProfileBasic& profile, int32_t flags = 0, bool sort = true,
                                   bool offsets = true)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile.Write(buffer.Get(), flags, sort, offsets);
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    return HLBytes(data, data + size);
}

inline uint32_t HLBigEndian32At(const HLBytes& bytes, size_t offset)
{
    return (uint32_t(bytes.at(offset)) << 24) | (uint32_t(bytes.at(offset + 1)) << 16) |
           (uint32_t(bytes.at(offset + 2)) << 8) | bytes.at(offset + 3);
}

inline uint16_t HLBigEndian16At(const HLBytes& bytes, size_t offset)
{
    return static_cast<uint16_t>((bytes.at(offset) << 8) | bytes.at(offset + 1));
}

// An empty LittleCMS device link of the version from one colour space to another, for a test
// to give its table.
inline cmsHPROFILE HLLcmsLinkPlaceholder(double version, cmsColorSpaceSignature from, cmsColorSpaceSignature to)
{
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(link, version);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, from);
    cmsSetPCS(link, to);
    return link;
}

// A LittleCMS profile handle that closes itself.
class HLLcmsProfile
{
public:
    explicit HLLcmsProfile(const HLBytes& bytes)
        : handle_(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())))
    {
    }
    explicit HLLcmsProfile(const std::string& path) : handle_(cmsOpenProfileFromFile(path.c_str(), "r")) {}
    ~HLLcmsProfile()
    {
        if (handle_)
            cmsCloseProfile(handle_);
    }
    HLLcmsProfile(const HLLcmsProfile&) = delete;
    HLLcmsProfile& operator=(const HLLcmsProfile&) = delete;

    cmsHPROFILE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // The ASCII text of a text tag of any type LittleCMS knows, empty when missing.
    std::string Text(cmsTagSignature signature) const
    {
        const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(handle_, signature));
        if (!mlu)
            return std::string();
        char text[1024] = "";
        cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, text, sizeof text);
        return text;
    }

private:
    cmsHPROFILE handle_;
};

// A LittleCMS transform between a profile's device side, as doubles of the format given, and a
// built-in PCS profile (Lab D50 or XYZ), evaluated without optimisation.
class HLLcmsTransform
{
public:
    HLLcmsTransform(const HLLcmsProfile& profile, cmsUInt32Number deviceFormat, bool lab, int intent, bool toPCS)
        : pcs_(lab ? cmsCreateLab4Profile(nullptr) : cmsCreateXYZProfile()), toPCS_(toPCS),
          deviceChannels_(static_cast<int32_t>(T_CHANNELS(deviceFormat)))
    {
        const cmsUInt32Number pcsFormat = lab ? TYPE_Lab_DBL : TYPE_XYZ_DBL;
        const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE;
        handle_ = toPCS ? cmsCreateTransform(profile.Get(), deviceFormat, pcs_, pcsFormat, intent, flags)
                        : cmsCreateTransform(pcs_, pcsFormat, profile.Get(), deviceFormat, intent, flags);
    }
    ~HLLcmsTransform()
    {
        if (handle_)
            cmsDeleteTransform(handle_);
        cmsCloseProfile(pcs_);
    }
    HLLcmsTransform(const HLLcmsTransform&) = delete;
    HLLcmsTransform& operator=(const HLLcmsTransform&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    // The output values as a vector of the type; input values beyond the vector's are 0.
    HLVector Apply(const HLVector& in, HLColorType type) const
    {
        double a[cmsMAXCHANNELS] = {}, b[cmsMAXCHANNELS] = {};
        for (int32_t i = 0; i < in.GetDim() && i < cmsMAXCHANNELS; ++i)
            a[i] = in.At(i);
        cmsDoTransform(handle_, a, b, 1);
        const int32_t n = toPCS_ ? 3 : deviceChannels_;
        HLVector out(n, type);
        for (int32_t i = 0; i < n; ++i)
            out[i] = b[i];
        return out;
    }

private:
    cmsHPROFILE pcs_;
    bool toPCS_;
    int32_t deviceChannels_;
    cmsHTRANSFORM handle_ = nullptr;
};

// The tag's block in file order.
inline HLBytes HLTagFileBlock(HLICCTag& tag)
{
    uint32_t length = 0;
    const uint8_t* data = tag.GetData(&length, kHLICCFileOrder);
    return data ? HLBytes(data, data + length) : HLBytes();
}

// What the tag's dump writes.
inline std::string HLTagDump(HLICCTag& tag)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLObjectPtr<HLXStream> text(new HLXStream(buffer.Get()), true);
    tag.Dump(text.Get());
    return buffer->GetString().GetCString();
}

// The signatures of the profile's tags in list order.
inline std::vector<uint32_t> HLTagSignatures(const HLICCProfileBasic& profile)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < profile.GetTagCount(); ++i)
        out.push_back(profile.GetTagAt(i)->GetSignature());
    return out;
}

// Curve tags of 'mAB '/'mBA ' elements: samples over 0..1, a parametric function, a set.
inline HLObjectPtr<HLICCTag> LutCurve(std::vector<double> values)
{
    HLObjectPtr<HLICCCurveTag> curve(new HLICCCurveTag(), true);
    HLVector v(static_cast<int32_t>(values.size()));
    for (size_t k = 0; k < values.size(); ++k)
        v[static_cast<int32_t>(k)] = values[k];
    curve->SetCurve(v, 0, 1);
    return HLObjectPtr<HLICCTag>(curve.Get());
}

inline HLObjectPtr<HLICCTag> LutParametric(int32_t type, std::vector<double> values)
{
    HLObjectPtr<HLICCParametricCurveTag> curve(new HLICCParametricCurveTag(), true);
    HLVector v(static_cast<int32_t>(values.size()));
    for (size_t k = 0; k < values.size(); ++k)
        v[static_cast<int32_t>(k)] = values[k];
    curve->SetParameters(type, v);
    return HLObjectPtr<HLICCTag>(curve.Get());
}

inline HLICCCurveTagArray LutCurveSet(std::initializer_list<HLObjectPtr<HLICCTag>> curves)
{
    HLICCCurveTagArray set;
    for (const auto& c : curves)
        set.Add(c);
    return set;
}

// The colour a press that prints darker gives, by LittleCMS's conversions: XYZ scaled by
// (Y / Y of the white)^(gamma - 1), so that the white stays and the chromaticities keep. The
// white is the paper for absolute colours, D50 for media-relative ones.
inline cmsCIELab HLDarkerPressColour(const cmsCIELab& lab, const cmsCIEXYZ& white, double gamma)
{
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    const double f = std::pow(xyz.Y / white.Y, gamma - 1);
    xyz.X *= f;
    xyz.Y *= f;
    xyz.Z *= f;
    cmsCIELab out;
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
    return out;
}
