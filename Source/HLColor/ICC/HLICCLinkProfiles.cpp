/*
 * Builds profiles whose 'A2B0' table is sampled from transforms or fitted to measurement pairs.
 * The table builders write the source and destination spaces into the header, sort their steps
 * into three transform lists (input curves, grid, output curves) and hand these to LinkAddTable. A
 * list that stays empty arrives there as null and leaves that part of the table at the identity.
 * Where a curve is put into the input or output list, its inverse usually stands on the grid side,
 * so the pair cancels and only the position or spacing of the grid nodes changes. Named colours
 * and the sequence tags do not use this path.
 */
#include "HLColor/ICC/HLICCLinkProfiles.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGridPointLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLColor/HLLinkFromTrafoList.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLProgress.h"

namespace HLICCLinkProfilesLocal {

constexpr const char* kSource = "Source/HLColor/ICC/HLICCProfileAuto";

// The transform's own source dimension wins; the channel count of the colour type is used only
// when that dimension is 0 or less.
int32_t LinkChannels(HLTrafo* trafo, HLColorType type)
{
    int32_t n = trafo->GetSrcDim();
    return n > 0 ? n : HLColorTypeChannels(type);
}

// The header's pcs field takes the destination type even when that is a device space, as in a CMYK
// to CMYK link.
void LinkSetSpaces(HLICCProfile& profile, HLColorType src, HLColorType dst)
{
    HLICCHeader* header = profile.GetHeader();
    header->colorSpace = src;
    header->pcs = dst;
}

// 'abst' between two CIE types, else 'link' with a 'pseq' tag (an existing one is kept).
void LinkSetClass(HLICCProfile& profile, HLColorType src, HLColorType dst)
{
    // Lab to XYZ becomes 'abst' and returns before the sequence tag is added; CMYK to Lab becomes
    // 'link'.
    if (HLIsCIEColorType(src) && HLIsCIEColorType(dst)) {
        profile.GetHeader()->deviceClass = HLICCSig("abst");
        return;
    }
    profile.GetHeader()->deviceClass = HLICCSig("link");
    if (!profile.FindTag(HLICCSig("pseq"), false))
        profile.AddTag(new HLICCSequenceDescTag(), true);
}

HLObjectPtr<HLTrafoList> LinkNewList()
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    if (!list.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 120);
    return list;
}

// An empty list is absent; the others are normalised for sampling.
HLTrafo* LinkPrepared(HLTrafoList* list)
{
    // Null is what LinkAddTable reads as "keep the identity for this part".
    if (!list || list->GetCount() == 0)
        return nullptr;
    HLNormalizeTrafoList(list);
    return list;
}

// A list of one transform, normalised.
HLObjectPtr<HLTrafoList> LinkSingle(HLTrafo* trafo)
{
    HLObjectPtr<HLTrafoList> list = LinkNewList();
    // An object that another holder keeps is passed on with false, as here; one freshly made with
    // new is handed over with true.
    list->Append(trafo, false);
    HLNormalizeTrafoList(list.Get());
    return list;
}

// The 'mft2' 'A2B0' table: the identity first, then each part that is given; added to the profile
// (replacing an earlier one) only once it is filled.
void LinkAddTable(HLICCProfile& profile, HLColorType src, HLColorType dst, int32_t inputs, int32_t outputs,
                  int32_t inputEntries, int32_t outputEntries, int32_t gridPoints, HLTrafo* inputCurves,
                  HLTrafo* grid, HLTrafo* outputCurves, HLProgress* progress)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B0"), HLICCSig("mft2")), true);
    // FillDefault takes its channel, entry and grid counts from the allocated header, so Allocate
    // comes first. A new block is all zeros, matrix included, and would map every colour to zero
    // without the defaults. FillDefault samples a grid itself, so gridPoints below 2 raises ArgErr
    // even when no grid part is given.
    tag->Allocate(inputs, outputs, inputEntries, outputEntries, gridPoints);
    tag->FillDefault(src, dst);
    if (inputCurves)
        tag->SetInputTables(inputCurves, src, dst);
    // Without a grid part (a correction by curves alone) the grid keeps the identity.
    if (grid)
        tag->SetCLUT(grid, progress);
    if (outputCurves)
        tag->SetOutputTables(outputCurves, src, dst);
    profile.AddTag(tag.Get(), false);
}

}  // namespace HLICCLinkProfilesLocal

HLICCProfileAuto::HLICCProfileAuto() = default;

void HLICCProfileAuto::SetLinkFromTrafo(HLTrafo* trafo, int32_t quality, int32_t inputEntries, int32_t outputEntries,
                                        HLProgress* progress)
{
    using namespace HLICCLinkProfilesLocal;
    if (!trafo)
        return;
    const HLColorType src = trafo->GetSrcType();
    const HLColorType dst = trafo->GetDstType(src);
    const int32_t inputs = LinkChannels(trafo, src);
    // The grid size depends on the number of inputs as well as on the quality, because the node
    // count is the grid size raised to the number of inputs.
    const int32_t gridPoints = HLLinkGridPoints(inputs, quality);
    LinkSetSpaces(*this, src, dst);
    LinkSetClass(*this, src, dst);
    HLObjectPtr<HLTrafoList> in = LinkNewList(), grid = LinkNewList(), out = LinkNewList();
    HLLinkFromTrafoList(trafo, in.Get(), grid.Get(), out.Get(), gridPoints);
    LinkAddTable(*this, src, dst, inputs, trafo->GetDstDim(inputs), inputEntries, outputEntries, gridPoints,
                 LinkPrepared(in.Get()), LinkPrepared(grid.Get()), LinkPrepared(out.Get()), progress);
}

// The source type comes from the first transform that names one, in the order grid, input curves,
// output curves; the destination type is looked for in the order grid, output curves, input
// curves. With input curves alone both ends come from them, so CMYK curves give a CMYK to CMYK
// link.
void HLICCProfileAuto::SetLinkFromTrafos(HLTrafo* grid, HLTrafo* inputCurves, HLTrafo* outputCurves,
                                         int32_t gridPoints, int32_t inputEntries, int32_t outputEntries,
                                         HLProgress* progress)
{
    using namespace HLICCLinkProfilesLocal;
    HLColorType src = 0;
    for (HLTrafo* t : {grid, inputCurves, outputCurves})
        if (t && !src)
            src = t->GetSrcType();
    HLColorType dst = 0;
    for (HLTrafo* t : {grid, outputCurves, inputCurves})
        if (t && !dst)
            dst = t->GetDstType(src);
    // Reached when all three transforms are null or when none of them names a type.
    if (!src || !dst)
        HLRaise(ArgErr, nullptr, kSource, 210);
    HLObjectPtr<HLTrafo> g(grid ? grid : new HLDefaultColorTrafo(src, dst), !grid);
    HLObjectPtr<HLTrafo> i(inputCurves ? inputCurves : new HLDefaultColorTrafo(src, src), !inputCurves);
    HLObjectPtr<HLTrafo> o(outputCurves ? outputCurves : new HLDefaultColorTrafo(dst, dst), !outputCurves);
    LinkSetSpaces(*this, src, dst);
    LinkSetClass(*this, src, dst);
    const int32_t inputs = LinkChannels(g.Get(), src);
    HLObjectPtr<HLTrafoList> gridList = LinkSingle(g.Get());
    HLObjectPtr<HLTrafoList> inputList = LinkSingle(i.Get());
    HLObjectPtr<HLTrafoList> outputList = LinkSingle(o.Get());
    // Two is the smallest useful size: a single table entry cannot span 0 to 1, and SetCLUT
    // refuses a grid of fewer than two points.
    LinkAddTable(*this, src, dst, inputs, g->GetDstDim(inputs), std::max(inputEntries, 2), std::max(outputEntries, 2),
                 std::max(gridPoints, 2), inputList.Get(), gridList.Get(), outputList.Get(), progress);
}

void HLICCProfileAuto::SetNamedColors(const HLMatrix& device, const HLMatrix& pcs)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // A matrix of width 0 holds no samples and is left out of the chart.
    if (device.GetWidth() > 0)
        chart->AddData(device);
    if (pcs.GetWidth() > 0)
        chart->AddData(pcs);
    HLSetProfileNamedColors(this, chart.Get());
}

HLICCProfileLink::HLICCProfileLink()
{
    // The SetA2B0 methods of this class set only the colour spaces, so the class chosen here stays
    // 'link' even between two CIE types.
    GetHeader()->deviceClass = HLICCSig("link");
}

void HLICCProfileLink::AddSequenceDescription()
{
    AddTag(new HLICCSequenceDescTag(), true);
}

void HLICCProfileLink::AddSequenceIdentifiers(HLICCProfileBasic* first, HLICCProfileBasic* second,
                                              HLICCProfileBasic* third)
{
    if (!first && !second && !third)
        return;
    HLObjectPtr<HLICCSequenceIdentifierTag> tag(new HLICCSequenceIdentifierTag(), true);
    tag->Clear();
    // Entries follow the argument order and null profiles are skipped, so (a, null, c) gives two
    // entries.
    for (HLICCProfileBasic* profile : {first, second, third})
        if (profile)
            tag->AddProfile(profile);
    AddTag(tag.Get(), false);
}

void HLICCProfileLink::AddSequenceIdentifiersFromPaths(const HLString& first, const HLString& second,
                                                       const HLString& third)
{
    const HLFileSpec specs[3] = {HLFileSpec(first), HLFileSpec(second), HLFileSpec(third)};
    if (std::none_of(std::begin(specs), std::end(specs), [](const HLFileSpec& s) { return s.HasFileName(); }))
        return;
    HLObjectPtr<HLICCSequenceIdentifierTag> tag(new HLICCSequenceIdentifierTag(), true);
    tag->Clear();
    for (const HLFileSpec& spec : specs)
        if (spec.HasFileName())
            tag->AddEntry(spec.GetFileName());
    AddTag(tag.Get(), false);
}

// The whole transform is sampled at evenly spaced inputs, since no curve moves the nodes; a steep
// tone response therefore needs more grid points here than in the linearised variant.
void HLICCProfileLink::SetA2B0FromTrafo(HLTrafo* trafo, int32_t inputEntries, int32_t outputEntries,
                                        int32_t gridPoints, HLProgress* progress)
{
    using namespace HLICCLinkProfilesLocal;
    if (!trafo)
        return;
    const HLColorType src = trafo->GetSrcType();
    const HLColorType dst = trafo->GetDstType(src);
    LinkSetSpaces(*this, src, dst);
    const int32_t inputs = LinkChannels(trafo, src);
    HLObjectPtr<HLTrafoList> grid = LinkSingle(trafo);
    LinkAddTable(*this, src, dst, inputs, trafo->GetDstDim(inputs), inputEntries, outputEntries, gridPoints, nullptr,
                 grid.Get(), nullptr, progress);
}

void HLICCProfileLink::SetA2B0FromTrafoLinearized(HLTrafo* trafo, int32_t inputEntries, int32_t outputEntries,
                                                  int32_t gridPoints, bool linearize, HLProgress* progress)
{
    using namespace HLICCLinkProfilesLocal;
    if (!trafo)
        return;
    HLSubProgress sub(progress, 0, 1);
    const HLColorType src = trafo->GetSrcType();
    const HLColorType dst = trafo->GetDstType(src);
    // CIE sources have no device tone curves to straighten, so the request is dropped for them.
    linearize = linearize && HLIsDeviceColorType(src);
    LinkSetSpaces(*this, src, dst);
    HLObjectPtr<HLTrafoList> in = LinkNewList(), grid = LinkNewList(), out = LinkNewList();
    HLLinkFromTrafoList(trafo, in.Get(), grid.Get(), out.Get(), linearize ? kHLLinkNoTable : gridPoints);
    if (linearize) {
        HLObjectPtr<HLColorLinearization> lin(HLCalcTrafoLinearization(trafo, HLVector()), true);
        if (!lin.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 420);
        // The two limits are reciprocals: a slope of 0.1 turns into 10 when inverted, so the
        // inverse stays within the same bounds. A flat stretch could not be inverted at all.
        HLColorLinearization::LimitSlope(lin.Get(), 0.1, 10.0);
        HLColorLinearization::Smooth(lin.Get(), 0.25);
        // Invert changes the object in place, and the forward curves are still needed for the
        // grid, so a copy is inverted.
        auto* inv = new HLColorLinearization(*lin);
        inv->Invert();
        if (src == dst) {
            // The forward curves run last in the grid and their inverse runs first among the
            // output curves. The two stay adjacent and cancel, so the link as a whole is
            // unchanged.
            grid->Append(lin.Get(), false);
            out->Prepend(inv, true);
        } else {
            // Here the inverse runs last among the input curves and the forward curves first in
            // the grid, so the transform still receives the original device values.
            in->Append(inv, true);
            grid->Prepend(lin.Get(), false);
        }
    }
    const int32_t inputs = LinkChannels(trafo, src);
    LinkAddTable(*this, src, dst, inputs, trafo->GetDstDim(inputs), inputEntries, outputEntries, gridPoints,
                 LinkPrepared(in.Get()), LinkPrepared(grid.Get()), LinkPrepared(out.Get()), &sub);
}

void HLICCProfileLink::SetA2B0FromMeasurements(const HLMatrix& device, const HLMatrix& measured, HLTrafo* exception,
                                               int32_t inputEntries, int32_t outputEntries, int32_t gridPoints,
                                               bool sameType, HLProgress* progress)
{
    using namespace HLICCLinkProfilesLocal;
    HLSubProgress sub(progress, 0, 1);
    const HLColorType src = device.GetColorType();
    const HLColorType dst = measured.GetColorType();
    LinkSetSpaces(*this, src, dst);
    // Duplicates are merged in these copies; the caller's device matrix stays complete for the
    // placement of the grid nodes below.
    HLMatrix a = device;
    HLMatrix b = measured;
    MergeDuplicateColumns(a, b, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr, nullptr, nullptr,
                          nullptr);
    RemoveDuplicateColumns(a, b, 0.1);

    bool linearOnly = false;
    HLObjectPtr<HLColorLinearization> outCurves;
    if (sameType && src == dst && HLIsDeviceColorType(src)) {
        HLObjectPtr<HLColorLinearization> lin(new HLColorLinearization(src), true);
        HLCalcLinearizationCurves(a, b).Calculate(lin.Get());
        // The curves are tried out on the device values they were computed from, and the result is
        // compared with the measurements.
        HLMatrix predicted = lin->DoTrafoMatrix(a, nullptr);
        // The largest deviation of any channel and sample decides, not the mean, so a single
        // sample off the curves calls for the fitted model.
        double deviation = 0;
        for (int32_t r = 0; r < b.GetHeight(); ++r)
            for (int32_t c = 0; c < b.GetWidth(); ++c)
                deviation = std::max(deviation, std::fabs(b.Get(r, c) - predicted.Get(r, c)));
        // With a range of 100 the limit is 0.5: a largest deviation of 0.4 keeps the curves alone,
        // one of 0.6 does not.
        if (deviation < 0.005 * HLColorTypeRange(src)) {
            linearOnly = true;
            // These curves lead from device to measured values, so with an identity grid they are
            // the whole correction.
            outCurves = lin;
        } else {
            // The curves take each measured tone to the device tone that gives it. The model
            // is fitted to measurements linearised by them, so it holds only what the curves
            // leave (the cross-channel part) and is fed the device values it was fitted on;
            // the output tables give the linearised values their measured tones back.
            HLCalcColorLinearization(a, b).Calculate(lin.Get());
            HLColorLinearization::LimitSlope(lin.Get(), 0.1, 10.0);
            b = lin->DoTrafoMatrix(b, nullptr);
            // Inverting has to wait until b is converted, because the same object serves both
            // directions.
            lin->Invert();
            outCurves = lin;
        }
    }

    HLObjectPtr<HLTrafoList> in = LinkNewList(), grid = LinkNewList(), out = LinkNewList();
    if (!linearOnly) {
        HLObjectPtr<HLColorLinearization> p, pInv;
        if (HLIsDeviceColorType(src)) {
            HLLinearizeGridPoints positions;
            positions.SetFromHistogram(gridPoints, device, 1);
            // p goes into the input tables and its inverse to the head of the grid list. They
            // cancel, so only the position of the nodes in device space changes.
            p.Set(new HLColorLinearization(src), true);
            positions.SetFromLinearization(*p);
            pInv.Set(new HLColorLinearization(*p), true);
            pInv->Invert();
        }
        grid->Append(HLMakeSampleTrafo(a, b, 0, 0, nullptr), true);
        if (exception) {
            grid->Prepend(new HLSetRefVectorTrafo(exception, false), true);
            grid->Append(exception, false);
        }
        // Prepending the inverse last puts it ahead of the reference step. The list then runs
        // inverse, reference, model, exception, and the reference is recorded in device values
        // rather than in the shifted grid coordinates.
        if (pInv.IsValid())
            grid->Prepend(pInv.Get(), false);
        if (p.IsValid())
            in->Append(p.Get(), false);
    }
    if (outCurves.IsValid())
        out->Append(outCurves.Get(), false);
    // Samples are columns, so the matrix heights are the channel counts.
    LinkAddTable(*this, src, dst, device.GetHeight(), measured.GetHeight(), inputEntries, outputEntries, gridPoints,
                 LinkPrepared(in.Get()), LinkPrepared(grid.Get()), LinkPrepared(out.Get()), &sub);
}
