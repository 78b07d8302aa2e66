/*
 * For each input, has the finder pick nearby samples, gathers them into buffers kept per size, and
 * evaluates the interpolation, or the embedded correction of a model, through just those points.
 * The samples live in the finder, so dimensions and colour types are read from there at each call.
 * Evaluation overwrites the selection, the buffers and the interpolation's points, so one set
 * cannot run two conversions at the same time.
 */
#include "HLMath/HLInterpolationPointSet.h"

#include "HLCore/HLError.h"

#include <typeinfo>

HLInterpolationPointSet::HLInterpolationPointSet(HLPointInterpolation* interpolation,
                                                 HLFindInterpolationPoints* finder, bool adopt)
{
    if (!interpolation || !finder) {
        // The caller's references passed over: give back the one that came.
        if (adopt && interpolation)
            interpolation->Release();
        if (adopt && finder)
            finder->Release();
        // HLRaise does not return, and no destructor runs for an object whose constructor fails,
        // so adopted references have to be given back before this line.
        HLRaise(ArgErr, nullptr, kSource, 23);
    }
    interpolation_.Set(interpolation, adopt);
    finder_.Set(finder, adopt);
}

HLInterpolationPointSet::~HLInterpolationPointSet()
{
    finder_.Release();
    interpolation_.Release();
}

int32_t HLInterpolationPointSet::GetSrcDim() const
{
    return finder_->GetSrcPoints().GetHeight();
}

int32_t HLInterpolationPointSet::GetDstDim(int32_t) const
{
    return finder_->GetDstPoints().GetHeight();
}

HLColorType HLInterpolationPointSet::GetSrcType() const
{
    return finder_->GetSrcPoints().GetColorType();
}

HLColorType HLInterpolationPointSet::GetDstType(HLColorType) const
{
    return finder_->GetDstPoints().GetColorType();
}

void HLInterpolationPointSet::SetSamples(const HLMatrix& source, const HLMatrix& destination)
{
    finder_->SetSrcPoints(source);
    finder_->SetDstPoints(destination);
}

// Replaces one half of the pairs only: until SetDstSamples follows, column i of the new sources is
// paired with column i of the old destinations.
void HLInterpolationPointSet::SetSrcSamples(const HLMatrix& source)
{
    finder_->SetSrcPoints(source);
}

void HLInterpolationPointSet::SetDstSamples(const HLMatrix& destination)
{
    finder_->SetDstPoints(destination);
}

void HLInterpolationPointSet::Reserve(int32_t srcDim, int32_t dstDim, int32_t count)
{
    finder_->Reserve(count, srcDim);
    // The buffers are kept per size, so each possible selection size is requested once; for a
    // count of 4 that makes 1 + 2 + 3 + 4 = 10 columns on each side.
    for (int32_t m = 1; m <= count; ++m) {
        selectedSrc_.Get(srcDim, m);
        selectedDst_.Get(dstDim, m);
    }
    interpolation_->Reserve(srcDim, count);
}

void HLInterpolationPointSet::PreparePoints(const HLVector& in)
{
    HLFindInterpolationPoints* finder = finder_.Get();
    HLPointInterpolation* interpolation = interpolation_.Get();
    finder->FindPoints(in);
    // The interpolation still shares the previous selection: let go of it first, so the
    // selection buffers are ours alone and are refilled in place.
    interpolation->SetPoints(HLMatrix(), HLMatrix());
    const int32_t count = finder->GetSelectionCount();
    HLMatrix& src = selectedSrc_.Get(finder->GetSrcPoints().GetHeight(), count);
    HLMatrix& dst = selectedDst_.Get(finder->GetDstPoints().GetHeight(), count);
    finder->GetPoints(src);
    finder->GetValues(dst);
    interpolation->SetPoints(src, dst);
}

HLVector HLInterpolationPointSet::DoTrafo(const HLVector& in)
{
    PreparePoints(in);
    return interpolation_->DoTrafo(in);
}

HLCombinedInterpolationPointSet::HLCombinedInterpolationPointSet(HLPointInterpolation* interpolation,
                                                                 HLFindInterpolationPoints* finder,
                                                                 HLTrafo* model, bool adopt)
    : HLInterpolationPointSet(interpolation, finder, adopt), combined_(nullptr, nullptr, false)
{
    // The base already took over the caller's reference, so the correction must add its own. Both
    // hold the same object, which is how the points set by PreparePoints reach combined_.
    combined_.SetPrimary(interpolation, false);
    combined_.SetSecondary(model, adopt);
}

HLCombinedInterpolationPointSet::~HLCombinedInterpolationPointSet() = default;

HLVector HLCombinedInterpolationPointSet::DoTrafo(const HLVector& in)
{
    PreparePoints(in);
    return combined_.DoTrafo(in);
}

HLTrafo* HLInterpolationPointSet::MakeWorkerCopy(HLWorkerCopies&)
{
    // Exact class only: a derived set, such as the combined one, would otherwise be copied as a
    // plain set and lose its model.
    if (typeid(*this) != typeid(HLInterpolationPointSet))
        return nullptr;
    const HLPointInterpolation* interpolation = interpolation_.GetPtr();
    const HLFindInterpolationPoints* finder = finder_.GetPtr();
    if (!interpolation || typeid(*interpolation) != typeid(HLGeneralInterpolation) || !finder ||
        typeid(*finder) != typeid(HLAutoFindPoints))
        return nullptr;
    const auto* general = static_cast<const HLGeneralInterpolation*>(interpolation);
    const auto* automatic = static_cast<const HLAutoFindPoints*>(finder);
    HLObjectPtr<HLInterpolationPointSet> copy(
        new HLInterpolationPointSet(new HLGeneralInterpolation(general->GetTolerance(), general->GetMaxIterations()),
                                    new HLAutoFindPoints(automatic->GetEpsilon()), true),
        true);
    copy->SetSamples(finder->GetSrcPoints(), finder->GetDstPoints());
    HLInterpolationPointSet* made = copy.GetPtr();
    // The caller gets a reference of its own, since the one held by copy ends with this function.
    made->AddRef();
    return made;
}
