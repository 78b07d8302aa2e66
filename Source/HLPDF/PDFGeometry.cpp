/*
 * Measures, compares and prints paths and clips. A path keeps its segments in one array and all
 * their operands in a second, flat one; a segment names its slice by first index and count, so
 * bounds, comparison and output walk the segments and index into the coordinates. A clip is an
 * ordered list of such paths and of text clips, and its bounds are the intersection of the path
 * bounds, mapped through a graphics state's matrix when one is given. Adding an entry clears the
 * cached bounds, which the next request then computes again.
 */
#include "HLPDF/PDFGeometry.h"

#include <algorithm>

#include "HLIO/HLPrefixStream.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFElementList.h"
#include "HLPDF/PDFGraphicState.h"

namespace {

constexpr const char* kGeometrySource = "Source/HLPDF/PDFGeometry";

void GeometryWriteText(HLStream* stream, const char* text)
{
    HLStreamWriteString(stream, HLString(text));
}

// Grows the box by one point; the first point sets both corners.
struct PDFBoundsAccumulator
{
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    void Add(const PDFGraphicState* state, double x, double y)
    {
        // The point is mapped before it is compared, so the box encloses the mapped points and
        // stays upright even when the matrix rotates.
        if (state) {
            HLVector mapped = state->TransformPoint(HLVector(2, 0, x, y));
            x = mapped.Get(0);
            y = mapped.Get(1);
        }
        // The corners start at 0, 0, which is no real point. Without this case a path from (5, 5)
        // to (9, 9) would report a box reaching down to the origin.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

}  // namespace

// --- PDFRect ---

void PDFRect::Set(double x, double y, double width, double height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    valid_ = true;
}

void PDFRect::SetFromArray(const PDFObj& array)
{
    if (array.IsNull()) {
        Clear();
        return;
    }
    // Two opposite corners become an origin and an extent, and the extent may be negative: [10 20
    // 4 50] is stored as x 10, width -6, and GetLeft then gives 4 and GetRight 10.
    double x0 = array.GetAt(0).GetReal(), y0 = array.GetAt(1).GetReal();
    double x1 = array.GetAt(2).GetReal(), y1 = array.GetAt(3).GetReal();
    Set(x0, y0, x1 - x0, y1 - y0);
}

void PDFRect::Intersect(const PDFRect& other)
{
    if (!other.valid_)
        return;
    // All four edges are read before a member is written, because the getters derive them from x_,
    // y_, width_ and height_. Spans 0..10 and 4..20 leave x 4, width 6; the disjoint spans 0..10
    // and 15..20 leave x 15, width 0, since the negative difference is raised to zero.
    double left = std::max(GetLeft(), other.GetLeft());
    double right = std::min(GetRight(), other.GetRight());
    double bottom = std::max(GetBottom(), other.GetBottom());
    double top = std::min(GetTop(), other.GetTop());
    x_ = left;
    width_ = std::max(0.0, right - left);
    y_ = bottom;
    height_ = std::max(0.0, top - bottom);
}

void PDFRect::Describe(HLStream* stream) const
{
    if (!stream)
        return;
    if (!valid_) {
        GeometryWriteText(stream, "empty");
        return;
    }
    HLStreamPrintf(stream, "(LBRT) %f %f %f %f", GetLeft(), GetBottom(), GetRight(), GetTop());
}

bool PDFRect::IsEqual(const PDFRect& other) const
{
    if (!valid_ || !other.valid_)
        return valid_ == other.valid_;
    // Comparing edges rather than stored members makes a rectangle with x 10 and width -10 equal
    // to one with x 0 and width 10. The comparison is exact, without a tolerance.
    return GetLeft() == other.GetLeft() && GetBottom() == other.GetBottom() && GetRight() == other.GetRight() &&
           GetTop() == other.GetTop();
}

// --- PDFPath ---

PDFPath::PDFPath(const PDFPath& other, bool deep)
    : HLObject(), segments_(other.segments_), coordinates_(other.coordinates_)
{
    if (deep) {
        segments_.MakeUnique();
        coordinates_.MakeUnique();
    }
}

PDFPath::~PDFPath() = default;

int32_t PDFPath::AddSegment(int32_t op, const HLVector& operands)
{
    PDFPathSegment segment;
    segment.op = op;
    // The start index has to be taken before the operands are appended. A first segment with two
    // operands gets first 0, count 2; a following one with six gets first 2, count 6, and the
    // coordinates then hold eight values.
    segment.first = coordinates_.GetCount();
    segment.count = operands.GetDim();
    segments_.Add(segment);
    for (int32_t i = 0; i < segment.count; ++i)
        coordinates_.Add(operands.Get(i));
    return segment.count;
}

void PDFPath::Clear(bool release)
{
    // The arrays keep no spare storage once empty, so both forms end alike.
    (void)release;
    segments_.RemoveAll();
    coordinates_.RemoveAll();
}

bool PDFPath::IsEqual(const PDFPath& other) const
{
    // Equal counts are a precondition of the loops below, which use one index for both paths.
    // Coordinates are compared exactly, and the segment loop then tells apart paths that split the
    // same numbers differently.
    if (coordinates_.GetCount() != other.coordinates_.GetCount() || segments_.GetCount() != other.segments_.GetCount())
        return false;
    for (int32_t i = 0; i < coordinates_.GetCount(); ++i)
        if (coordinates_.GetAt(i) != other.coordinates_.GetAt(i))
            return false;
    for (int32_t i = 0; i < segments_.GetCount(); ++i) {
        const PDFPathSegment& a = segments_.GetAt(i);
        const PDFPathSegment& b = other.segments_.GetAt(i);
        if (a.op != b.op || a.first != b.first || a.count != b.count)
            return false;
    }
    return true;
}

PDFRect PDFPath::GetBounds(const PDFGraphicState* state) const
{
    PDFBoundsAccumulator box;
    for (int32_t s = 0; s < segments_.GetCount(); ++s) {
        const PDFPathSegment& segment = segments_.GetAt(s);
        // The operands of 'r' are x, y, width and height, so the second pair is an extent and not
        // a point. All four corners are added because a matrix can rotate them: a 10 by 10 square
        // at the origin turned by 45 degrees spans about -7.07 to 7.07 in x, while its two
        // opposite corners (0, 0) and (10, 10) would both land on x 0.
        if (segment.op == 'r') {
            double x = coordinates_.GetAt(segment.first), y = coordinates_.GetAt(segment.first + 1);
            double w = coordinates_.GetAt(segment.first + 2), h = coordinates_.GetAt(segment.first + 3);
            box.Add(state, x, y);
            box.Add(state, x + w, y);
            box.Add(state, x + w, y + h);
            box.Add(state, x, y + h);
            continue;
        }
        // Other operands are taken as x, y pairs. A segment without operands adds nothing, and an
        // unpaired last operand is left out. Curve control points count as points, so the box can
        // be larger than the drawn curve.
        for (int32_t k = 0; k + 1 < segment.count; k += 2)
            box.Add(state, coordinates_.GetAt(segment.first + k), coordinates_.GetAt(segment.first + k + 1));
    }
    if (!box.any)
        return PDFRect(0, 0, 0, 0);
    return PDFRect(box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY);
}

void PDFPath::Describe(HLStream* stream) const
{
    if (!stream)
        return;
    if (segments_.GetCount() < 1) {
        GeometryWriteText(stream, "empty path\n");
        return;
    }
    for (int32_t s = 0; s < segments_.GetCount(); ++s) {
        const PDFPathSegment& segment = segments_.GetAt(s);
        if (s > 0)
            GeometryWriteText(stream, " ");
        char op[2] = {static_cast<char>(segment.op), 0};
        GeometryWriteText(stream, op);
        GeometryWriteText(stream, " ");
        HLVector operands(segment.count);
        for (int32_t k = 0; k < segment.count; ++k)
            operands[k] = coordinates_.GetAt(segment.first + k);
        HLStreamWriteString(stream, operands.ToString());
    }
    GeometryWriteText(stream, "\n");
}

void PDFPath::Write(PDFDoc* doc, HLStream* stream) const
{
    if (!doc || !stream)
        return;
    for (int32_t s = 0; s < segments_.GetCount(); ++s) {
        const PDFPathSegment& segment = segments_.GetAt(s);
        // The slice is checked before any of the segment's operands are written, so a bad segment
        // raises IndexError without leaving part of itself behind; the segments before it are
        // already in the stream.
        if (segment.first < 0 || segment.count < 0 || segment.first + segment.count > coordinates_.GetCount())
            HLRaise(IndexError, "PDFPath::Write", kGeometrySource, 196);
        // Content streams are postfix: operands come first, separated by blanks, and the operator
        // follows them.
        for (int32_t k = 0; k < segment.count; ++k) {
            doc->WriteObject(stream, PDFObj::MakeReal(static_cast<float>(coordinates_.GetAt(segment.first + k))),
                             true, 0, 0);
            GeometryWriteText(stream, " ");
        }
        if (segment.op == 'r') {
            GeometryWriteText(stream, "re");
        } else {
            char op[2] = {static_cast<char>(segment.op), 0};
            GeometryWriteText(stream, op);
        }
        GeometryWriteText(stream, "\n");
    }
}

// --- PDFClippingPath ---

PDFClippingPath::PDFClippingPath(const PDFClippingPath& other)
    : HLObject(), entries_(other.entries_), boundsCache_(other.boundsCache_)
{
}

PDFClippingPath& PDFClippingPath::operator=(const PDFClippingPath& other)
{
    entries_ = other.entries_;
    boundsCache_ = other.boundsCache_;
    return *this;
}

PDFClippingPath::~PDFClippingPath() = default;

void PDFClippingPath::AddPath(PDFPath* path, bool adopt, bool evenOdd)
{
    if (!path)
        return;
    PDFClipEntry entry;
    entry.path.Set(path, adopt);
    entry.evenOdd = evenOdd ? 1 : 0;
    entries_.Add(entry);
    // GetCachedBounds recomputes only while the cache is invalid, so it has to be cleared here or
    // the old, possibly larger bounds would be returned.
    boundsCache_.Clear();
}

void PDFClippingPath::AddTextClip(PDFElementList* list, bool adopt)
{
    if (!list)
        return;
    PDFClipEntry entry;
    entry.textClip.Set(list, adopt);
    entries_.Add(entry);
    boundsCache_.Clear();
}

// Compares the entries position by position, so the same paths added in another order count as
// different. Paths are compared by content, not by pointer, together with their fill rule.
bool PDFClippingPath::IsEqual(const PDFClippingPath& other) const
{
    if (entries_.GetCount() != other.entries_.GetCount())
        return false;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const PDFClipEntry& a = entries_.GetAt(i);
        const PDFClipEntry& b = other.entries_.GetAt(i);
        if (a.path.GetPtr()) {
            if (!b.path.GetPtr() || a.evenOdd != b.evenOdd || !a.path->IsEqual(*b.path))
                return false;
        } else if (a.textClip.GetPtr()) {
            if (!b.textClip.GetPtr() || !a.textClip->IsEqual(b.textClip.GetPtr()))
                return false;
        }
    }
    return true;
}

PDFRect PDFClippingPath::GetBounds(const PDFGraphicState* state) const
{
    PDFRect result;
    bool first = true;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const PDFClipEntry& entry = entries_.GetAt(i);
        if (entry.path.GetPtr()) {
            if (first)
                result = entry.path->GetBounds(state);
            else
                result.Intersect(entry.path->GetBounds(state));
        } else if (entry.textClip.GetPtr()) {
            // One text clip makes the whole result invalid, wherever it stands in the list.
            // Together with first turning false, this sends later paths through Intersect, which
            // leaves the valid flag alone, so they cannot make the result valid again.
            result.Clear();
        } else {
            continue;
        }
        first = false;
    }
    return result;
}

const PDFRect& PDFClippingPath::GetCachedBounds(const PDFGraphicState* state)
{
    // Bounds that come out invalid, from an empty list or one with a text clip, are never held as
    // a cached result; they are computed anew at each call.
    if (!boundsCache_.IsValid())
        boundsCache_ = GetBounds(state);
    return boundsCache_;
}

void PDFClippingPath::Describe(HLStream* stream) const
{
    if (!stream)
        return;
    if (entries_.GetCount() < 1) {
        GeometryWriteText(stream, "empty cliping path\n");
        return;
    }
    HLPrefixStream nested(stream, false, HLString("\t"));
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const PDFClipEntry& entry = entries_.GetAt(i);
        if (entry.path.GetPtr()) {
            GeometryWriteText(stream, entry.evenOdd ? "W* " : "W ");
            entry.path->Describe(&nested);
        } else if (entry.textClip.GetPtr()) {
            GeometryWriteText(stream, "Text clipping");
            entry.textClip->Dump(&nested);
        }
    }
}

void PDFClippingPath::Write(PDFDoc* doc, HLStream* stream) const
{
    if (!doc || !stream)
        return;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const PDFClipEntry& entry = entries_.GetAt(i);
        if (!entry.path.GetPtr())
            continue;
        // The order matters: W or W* marks the path just constructed as a clip, and n then ends
        // that path without painting it, which is when the clip takes effect.
        entry.path->Write(doc, stream);
        GeometryWriteText(stream, entry.evenOdd ? "W* n" : "W n");
        GeometryWriteText(stream, "\t");
    }
}
