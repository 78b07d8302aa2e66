// The colour replacement transform: wraps a referenced transform and swaps chosen single colours,
// or colours on a straight gradient between two colours, for replacement colours instead of the
// referenced transform (final colours), before it or after it, so that pure and special colours of
// a device link stay exact. Pixels are matched in 8-bit integer arithmetic from records prepared
// once when added, and runs of equal neighbouring pixels are converted once.
#pragma once
#include <cstdint>

#include "HLColor/Utilities/HLVectorTmpl.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// One replacement with its colours in double and in 8-bit integer form.
struct HLColorReplacement
{
    // 1 single colour, 2 gradient.
    int32_t kind = 0;
    // The colour looked for, or the low source end of a gradient.
    HLVector source;
    // The replacement colour, or the low destination end.
    HLVector destination;
    // High end minus low end; empty for a single colour.
    HLVector sourceDirection;
    HLVector destinationDirection;
    // Largest per-channel difference, in the units of the source's colour type.
    double tolerance = 0;
    // The 8-bit forms: colours scaled to 0..255 by their type's limits, directions to -255..255.
    HLVectorTmpl<int32_t> sourceBytes;
    HLVectorTmpl<int32_t> destinationBytes;
    HLVectorTmpl<int32_t> sourceDirectionBytes;
    HLVectorTmpl<int32_t> destinationDirectionBytes;
    // The scalar product of the source direction bytes with themselves.
    int32_t directionSquare = 0;
    // The tolerance in 8-bit units.
    int32_t byteTolerance = 0;

    // Derives the 8-bit fields from the double ones.
    void Prepare();
};

class HLReplaceColorTrafo : public HLRefTrafo
{
public:
    static constexpr const char* kSource = "HLColorExceptions";
    // The pixel paths keep one pixel in fixed buffers of this many channels.
    static constexpr int32_t kMaxChannels = 36;
    // The replace-mode bits, which are also the modes of the add operations.
    static constexpr int32_t kFinal = 1;
    static constexpr int32_t kPreTrafo = 2;
    static constexpr int32_t kPostTrafo = 4;
    static constexpr int32_t kAllModes = 255;

    // With adopt the caller's reference passes to the object, otherwise it takes one. Replace
    // mode 255.
    HLReplaceColorTrafo(HLTrafo* trafo, bool adopt);
    // No referenced transform until SetRefTrafo.
    explicit HLReplaceColorTrafo(int32_t replaceMode);
    HL_DECLARE_CLASS(HLReplaceColorTrafo, HLRefTrafo)
    ~HLReplaceColorTrafo() override;

    // Those of the referenced transform; 0 without one.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // The final, pre-trafo and post-trafo replacements around the referenced transform; without
    // one the identity with the replacements.
    HLVector DoTrafo(const HLVector& in) override;

    // False without a referenced transform or for more than kMaxChannels channels.
    bool CanConvertPixels8() const override;
    // UnexpectedErr without a referenced transform or when the pixels cannot be converted.
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

    // Bit set of kFinal, kPreTrafo and kPostTrafo; 0 hands everything to the referenced transform.
    virtual void SetReplaceMode(int32_t mode);
    virtual int32_t GetReplaceMode() const;
    virtual void RemoveAll();
    // Mode kFinal, kPreTrafo or kPostTrafo; another raises ArgErr and adds nothing.
    virtual void AddReplaceColor(const HLVector& source, const HLVector& destination, int32_t mode, double tolerance);
    // Ends within the tolerance of each other add the single colour lowSource -> lowDestination;
    // ends of different dimensions raise DimMismatch.
    virtual void AddReplaceGradient(const HLVector& lowSource, const HLVector& highSource,
                                    const HLVector& lowDestination, const HLVector& highDestination, int32_t mode,
                                    double tolerance);
    // Bit 1: DoTrafo differs from expected; 2: the 8-bit path differs by more than 1; 4: the 16-bit
    // path by more than 255; 8: one of them raised. 0 when all paths agree.
    virtual int32_t TestConversion(const HLVector& input, const HLVector& expected);

    // One record against one colour; the output is written only on a match and may be the input.
    // A colour type (doubles) or output channel count (pixels) of 0 accepts any destination.
    virtual bool Match(const HLColorReplacement& record, const HLVector& input, HLVector& output,
                       HLColorType type);
    virtual bool Match8(const HLColorReplacement& record, const uint8_t* input, uint8_t* output, int32_t inCount,
                        int32_t outCount);
    // Matches the high bytes and writes each 8-bit result r as r * 257.
    virtual bool Match16(const HLColorReplacement& record, const uint16_t* input, uint16_t* output,
                         int32_t inCount, int32_t outCount);

    // The records added with the mode (kFinal, kPreTrafo or kPostTrafo), in order; ArgErr for
    // another mode.
    const HLArray<HLColorReplacement>& GetReplacements(int32_t mode) const;

private:
    HLArray<HLColorReplacement>& ListFor(int32_t mode, int32_t line);
    template <typename P>
    bool CanConvertPixels8Or16() const;
    // The pixel conversion of both widths: runs of equal pixels matched and converted once.
    template <typename P>
    void ConvertRuns(int32_t count, const P* const* in, P* const* out, const int32_t* inSteps,
                     const int32_t* outSteps, HLProgress* progress);
    // The first record of the list that matches, or false.
    template <typename P>
    bool MatchList(const HLArray<HLColorReplacement>& list, const P* input, P* output, int32_t inCount,
                   int32_t outCount);

    int32_t replaceMode_ = kAllModes;
    HLArray<HLColorReplacement> final_;
    HLArray<HLColorReplacement> preTrafo_;
    HLArray<HLColorReplacement> postTrafo_;
};
