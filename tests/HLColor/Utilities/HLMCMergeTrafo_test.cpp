#include "HLColor/Utilities/HLMCMergeTrafo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "../../HLTestSupport.h"
#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLAllocationCount.h"

namespace {

using HLColorTypes::kCMYK;

// CMYK plus extra inks back to CMYK, each extra ink darkening the four channels by its own
// share; other channel counts scale their first channels.
class MergeTestInks : public HLColorTypeTrafo
{
public:
    MergeTestInks(int32_t inputs, int32_t outputs) : inputs_(inputs), outputs_(outputs) {}
    HLColorType GetSrcType() const override { return HLColorTypeForChannels(inputs_); }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypeForChannels(outputs_); }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(outputs_, HLColorTypeForChannels(outputs_));
        for (int32_t c = 0; c < outputs_; ++c) {
            if (outputs_ != 4 || inputs_ < 4) {
                out[c] = in.At(c % inputs_) * 0.9;
                continue;
            }
            double v = 0.85 * in.At(c) + 0.05 * in.At((c + 1) % 4);
            for (int32_t x = 4; x < inputs_; ++x)
                v += (100 - v) * in.At(x) / 100 * (0.15 + 0.1 * ((c + x) % 3));
            out[c] = std::min(100.0, v);
        }
        return out;
    }

private:
    int32_t inputs_;
    int32_t outputs_;
};

// A device link that counts its conversions.
class MergeTestLink : public HLLinkGenericTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        ++vectors;
        return HLLinkGenericTrafo::DoTrafo(in);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override
    {
        ++runs;
        HLLinkGenericTrafo::ConvertPixels16(count, in, out, inSteps, outSteps, progress);
    }

    int32_t vectors = 0;
    int32_t runs = 0;
};

HLObjectPtr<MergeTestLink> MergeTestMember(int32_t inputs, int32_t outputs, int32_t grid)
{
    HLObjectPtr<HLTrafo> inks(new MergeTestInks(inputs, outputs), true);
    HLObjectPtr<MergeTestLink> link(new MergeTestLink(), true);
    link->BuildFromTrafo(inks.GetPtr(), grid, 0, nullptr);
    return link;
}

// CMYK -> CMYK, (CMYK + 1) -> CMYK, (CMYK + 2) -> CMYK.
struct MergeTestChain {
    MergeTestChain()
    {
        members[0] = MergeTestMember(4, 4, 9);
        members[1] = MergeTestMember(5, 4, 7);
        members[2] = MergeTestMember(6, 4, 5);
        for (auto& m : members)
            chain->Add(m.GetPtr(), false);
    }
    // The members applied by hand.
    HLVector Expected(const HLVector& v, bool skip)
    {
        HLVector r = members[0]->DoTrafo(HLVector(4, kCMYK, v.At(0), v.At(1), v.At(2), v.At(3)));
        if (!(skip && v.At(4) == 0)) {
            HLVector w(5, HLColorTypeForChannels(5), r.At(0), r.At(1), r.At(2), r.At(3));
            w[4] = v.At(4);
            r = members[1]->DoTrafo(w);
        }
        if (!(skip && v.At(5) == 0 && v.At(6) == 0)) {
            HLVector w(6, HLColorTypeForChannels(6), r.At(0), r.At(1), r.At(2), r.At(3));
            w[4] = v.At(5);
            w[5] = v.At(6);
            r = members[2]->DoTrafo(w);
        }
        return r;
    }

    HLObjectPtr<MergeTestLink> members[3];
    HLObjectPtr<HLMCMergeLinkGenericTrafo> chain{new HLMCMergeLinkGenericTrafo(), true};
};

HLVector MergeTestInput(double c, double m, double y, double k, double x, double u, double w)
{
    HLVector v(7, HLColorTypeForChannels(7), c, m, y, k);
    v[4] = x;
    v[5] = u;
    v[6] = w;
    return v;
}

// Pixel planes of 7 channels, one plane after the other.
template <typename S>
struct MergeTestPlanes {
    MergeTestPlanes(int32_t count, int32_t channels, int32_t maximum) : count(count), samples(count * channels)
    {
        uint32_t state = 2024;
        for (S& s : samples) {
            state = state * 1664525u + 1013904223u;
            s = static_cast<S>((state >> 8) % (maximum + 1));
        }
        for (int32_t c = 0; c < channels; ++c) {
            in.push_back(samples.data() + c * count);
            steps.push_back(1);
        }
    }
    void ZeroPlane(int32_t c) { std::fill(samples.begin() + c * count, samples.begin() + (c + 1) * count, 0); }

    int32_t count;
    std::vector<S> samples;
    std::vector<const S*> in;
    std::vector<int32_t> steps;
};

// Interleaved pixel results of the chain within 2 codes of its vector results for the same codes.
template <typename S>
void MergeTestExpectRunsMatchVectors(HLTrafo& chain, int32_t maximum,
                                     void (HLTrafo::*slot)(int32_t, const S* const*, S* const*, const int32_t*,
                                                           const int32_t*, HLProgress*))
{
    constexpr int32_t kCount = 300;
    MergeTestPlanes<S> planes(kCount, 7, maximum);
    std::vector<S> result(kCount * 4);
    S* out[4];
    int32_t outSteps[4];
    for (int32_t c = 0; c < 4; ++c) {
        out[c] = result.data() + c;
        outSteps[c] = 4;
    }
    (chain.*slot)(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
    for (int32_t k = 0; k < kCount; ++k) {
        HLVector v(7, HLColorTypeForChannels(7));
        for (int32_t c = 0; c < 7; ++c)
            v[c] = planes.in[c][k] * 100.0 / maximum;
        const HLVector r = chain.DoTrafo(v);
        for (int32_t c = 0; c < 4; ++c)
            ASSERT_NEAR(result[k * 4 + c], r.At(c) * maximum / 100, 2) << maximum << " " << k << " " << c;
    }
}

}  // namespace

TEST(HLMCMergeTrafo, EmptyChainIsTheIdentity)
{
    HLMCMergeLinkGenericTrafo chain;
    EXPECT_STREQ(chain.GetClassName(), "HLMCMergeLinkGenericTrafo");
    EXPECT_EQ(chain.DynamicCast("HLMCMergeLinkGenericTrafo"), static_cast<HLCastBase*>(&chain));
    EXPECT_NE(chain.DynamicCast("HLTrafo"), nullptr);
    EXPECT_EQ(chain.DynamicCast("HLMCMergeTrafoBase"), nullptr);
    EXPECT_EQ(chain.GetCount(), 0);
    EXPECT_EQ(chain.GetSrcDim(), 0);
    EXPECT_EQ(chain.GetDstDim(3), 3);
    EXPECT_EQ(chain.GetDstType(HLColorTypes::kLab), HLColorTypes::kLab);
    const HLVector v(3, HLColorTypes::kLab, 50, 10, -20);
    EXPECT_EQ(chain.DoTrafo(v), v);
    uint16_t sample = 1234, result = 777;
    const uint16_t* in[1] = {&sample};
    uint16_t* out[1] = {&result};
    const int32_t steps[1] = {1};
    chain.ConvertPixels16(1, in, out, steps, steps, nullptr);
    EXPECT_EQ(result, 777);
    ExpectError([&] { chain.GetMember(0); }, IndexError, 216);
}

TEST(HLMCMergeTrafo, ChainStructure)
{
    MergeTestChain t;
    HLMCMergeLinkGenericTrafo one;
    one.Add(t.members[1].GetPtr(), false);
    EXPECT_EQ(one.GetSrcDim(), 5);
    EXPECT_EQ(one.GetSrcType(), t.members[1]->GetSrcType());
    EXPECT_EQ(one.GetDstType(0), kCMYK);
    HLVector five(5, HLColorTypeForChannels(5), 10, 20, 30, 40);
    five[4] = 60;
    EXPECT_EQ(one.DoTrafo(five), t.members[1]->DoTrafo(five));

    HLMCMergeLinkGenericTrafo& chain = *t.chain;
    EXPECT_EQ(chain.GetCount(), 3);
    EXPECT_EQ(chain.GetSrcDim(), 7);
    EXPECT_EQ(chain.GetSrcType(), HLMakeColorTypeCode('7', 'C', 'L', 'R'));
    EXPECT_EQ(chain.GetDstDim(0), 4);
    EXPECT_EQ(chain.GetDstType(0), kCMYK);
    EXPECT_EQ(chain.GetMember(2), t.members[2].GetPtr());
    ExpectError([&] { chain.GetMember(3); }, IndexError, 216, "MCMergeTrafo");
    ExpectError([&] { chain.GetMember(-1); }, IndexError, 216);

    // Refused members leave the list as it was; an adopted refused one is released.
    HLObjectPtr<MergeTestLink> three = MergeTestMember(4, 3, 3);
    HLObjectPtr<MergeTestLink> narrow = MergeTestMember(2, 4, 3);
    ExpectError([&] { chain.Add(three.GetPtr(), false); }, InvalidTrafo, 152);
    ExpectError([&] { chain.Add(narrow.GetPtr(), false); }, InvalidTrafo, 154);
    three->AddRef();
    ExpectError([&] { chain.Add(three.GetPtr(), true); }, InvalidTrafo, 152);
    EXPECT_EQ(three->GetRefCount(), 1);
    chain.Add(nullptr, false);
    EXPECT_EQ(chain.GetCount(), 3);
    EXPECT_EQ(chain.GetSrcDim(), 7);
    ExpectError([&] { chain.DoTrafo(HLVector(6, HLColorTypeForChannels(6))); }, DimMismatch, 88);

    // The list holds one reference per entry and gives them all back.
    EXPECT_EQ(t.members[0]->GetRefCount(), 2);
    chain.Add(t.members[0].GetPtr(), false);
    EXPECT_EQ(t.members[0]->GetRefCount(), 3);
    chain.RemoveAll();
    one.RemoveAll();
    EXPECT_EQ(chain.GetCount(), 0);
    for (auto& m : t.members)
        EXPECT_EQ(m->GetRefCount(), 1);
}

TEST(HLMCMergeTrafo, EveryMemberAddsItsInksOntoTheResult)
{
    MergeTestChain t;
    const HLVector inputs[] = {MergeTestInput(20, 40, 60, 10, 30, 50, 70), MergeTestInput(80, 5, 0, 0, 0, 25, 0),
                               MergeTestInput(0, 0, 0, 0, 0, 0, 0), MergeTestInput(50, 50, 50, 50, 100, 0, 0)};
    for (bool skip : {false, true}) {
        t.chain->SetSkipEmpty(skip);
        EXPECT_EQ(t.chain->GetSkipEmpty(), skip);
        for (const HLVector& v : inputs) {
            const HLVector r = t.chain->DoTrafo(v);
            const HLVector e = t.Expected(v, skip);
            ASSERT_EQ(r.GetDim(), 4);
            EXPECT_EQ(r.GetColorType(), kCMYK);
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_DOUBLE_EQ(r.At(c), e.At(c)) << skip << " " << c;
        }
    }
    // The extra inks change the result (the chain is not the first member alone).
    const HLVector with = t.chain->DoTrafo(MergeTestInput(20, 40, 60, 10, 30, 50, 70));
    const HLVector without = t.chain->DoTrafo(MergeTestInput(20, 40, 60, 10, 0, 0, 0));
    EXPECT_GT(with.At(0), without.At(0) + 5);

    // With skipping, a fifth channel of 0 leaves the second link out; without, it converts.
    t.chain->SetSkipEmpty(true);
    t.members[1]->vectors = 0;
    t.chain->DoTrafo(MergeTestInput(20, 40, 60, 10, 0, 50, 0));
    EXPECT_EQ(t.members[1]->vectors, 0);
    t.chain->SetSkipEmpty(false);
    t.chain->DoTrafo(MergeTestInput(20, 40, 60, 10, 0, 50, 0));
    EXPECT_EQ(t.members[1]->vectors, 1);

    // The plain merge list chains any transforms the same way.
    HLMCMergeTrafo plain;
    for (auto& m : t.members)
        plain.Add(m.GetPtr(), false);
    const HLVector v = MergeTestInput(20, 40, 60, 10, 30, 50, 70);
    EXPECT_EQ(plain.DoTrafo(v), t.chain->DoTrafo(v));
    EXPECT_STREQ(plain.GetClassName(), "HLMCMergeTrafo");
    ExpectError([&] { plain.GetMember(3); }, IndexError, 182);
    plain.RemoveAll();
    EXPECT_EQ(plain.GetSrcDim(), 0);
}

TEST(HLMCMergeTrafo, PixelRunsAgreeWithVectors)
{
    // Without skipping: with it a pixel run converts a member that a single vector may skip.
    MergeTestChain t;
    MergeTestExpectRunsMatchVectors<uint16_t>(*t.chain, 65535, &HLTrafo::ConvertPixels16);
    MergeTestExpectRunsMatchVectors<uint8_t>(*t.chain, 255, &HLTrafo::ConvertPixels8);
}

TEST(HLMCMergeTrafo, PixelRunsSkipOnlyEmptyPlanes)
{
    MergeTestChain t;
    t.chain->SetSkipEmpty(true);
    constexpr int32_t kCount = 64;
    MergeTestPlanes<uint16_t> planes(kCount, 7, 65535);
    planes.ZeroPlane(4);
    std::vector<uint16_t> result(kCount * 4), expected(kCount * 4);
    uint16_t* out[4];
    int32_t outSteps[4] = {1, 1, 1, 1};
    for (int32_t c = 0; c < 4; ++c)
        out[c] = result.data() + c * kCount;
    t.chain->ConvertPixels16(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
    EXPECT_EQ(t.members[1]->runs, 0);
    EXPECT_EQ(t.members[2]->runs, 1);

    // One non-zero pixel makes the member convert the whole run.
    planes.samples[4 * kCount + 17] = 30000;
    t.chain->ConvertPixels16(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
    EXPECT_EQ(t.members[1]->runs, 1);
    t.chain->SetSkipEmpty(false);
    for (int32_t c = 0; c < 4; ++c)
        out[c] = expected.data() + c * kCount;
    t.chain->ConvertPixels16(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
    EXPECT_EQ(result, expected);

    // Source and destination planes may be the same: the first four planes converted in place.
    std::vector<uint16_t> copy = planes.samples;
    uint16_t* inPlace[4];
    for (int32_t c = 0; c < 4; ++c)
        inPlace[c] = copy.data() + c * kCount;
    std::vector<const uint16_t*> in;
    for (int32_t c = 0; c < 7; ++c)
        in.push_back(copy.data() + c * kCount);
    t.chain->ConvertPixels16(kCount, in.data(), inPlace, planes.steps.data(), outSteps, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.begin()));
}

TEST(HLMCMergeTrafo, NoHeapRequestsPerRunOrVector)
{
    MergeTestChain t;
    constexpr int32_t kCount = 256;
    MergeTestPlanes<uint16_t> planes(kCount, 7, 65535);
    std::vector<uint16_t> result(kCount * 4);
    uint16_t* out[4];
    int32_t outSteps[4] = {1, 1, 1, 1};
    for (int32_t c = 0; c < 4; ++c)
        out[c] = result.data() + c * kCount;
    const HLVector v = MergeTestInput(20, 40, 60, 10, 30, 50, 70);
    for (bool skip : {false, true}) {
        t.chain->SetSkipEmpty(skip);
        t.chain->ConvertPixels16(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
        t.chain->DoTrafo(v);
        gAllocations = 0;
        gCountAllocations = true;
        double sum = 0;
        for (int32_t i = 0; i < 10; ++i) {
            t.chain->ConvertPixels16(kCount, planes.in.data(), out, planes.steps.data(), outSteps, nullptr);
            sum += t.chain->DoTrafo(v).At(0);
        }
        gCountAllocations = false;
        EXPECT_EQ(gAllocations, 0) << skip;
        EXPECT_GT(sum, 0);
    }
}

TEST(HLMCMergeTrafo, LongChainsRaiseBufferTooSmall)
{
    HLObjectPtr<MergeTestLink> first = MergeTestMember(4, 4, 3);
    HLObjectPtr<MergeTestLink> extra = MergeTestMember(5, 4, 3);
    HLMCMergeLinkGenericTrafo chain;
    chain.Add(first.GetPtr(), false);
    for (int32_t i = 0; i < HLTrafo::kMaxPixelChannels - 4; ++i)
        chain.Add(extra.GetPtr(), false);
    EXPECT_EQ(chain.GetSrcDim(), HLTrafo::kMaxPixelChannels);
    std::vector<uint16_t> samples(HLTrafo::kMaxPixelChannels + 1, 0), result(4, 0);
    std::vector<const uint16_t*> in;
    for (uint16_t& s : samples)
        in.push_back(&s);
    uint16_t* out[4] = {&result[0], &result[1], &result[2], &result[3]};
    std::vector<int32_t> steps(samples.size(), 1);
    chain.ConvertPixels16(1, in.data(), out, steps.data(), steps.data(), nullptr);
    chain.Add(extra.GetPtr(), false);
    ExpectError([&] { chain.ConvertPixels16(1, in.data(), out, steps.data(), steps.data(), nullptr); },
                BufferTooSmall, 170);
}
