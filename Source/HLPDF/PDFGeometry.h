// The geometric pieces of the content-stream graphics model: the rectangle in which bounds are
// reported, a path recorded from the path-construction operators, and the clip of a graphics
// state as an ordered list of clipping paths and text clips. The caller fills them; nothing here
// reads a content stream.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFObj.h"

class HLStream;
class HLVector;
class PDFDoc;
class PDFElementList;
class PDFGraphicState;

class PDFRect
{
public:
    PDFRect() = default;
    PDFRect(double x, double y, double width, double height) { Set(x, y, width, height); }
    // [x0 y0 x1 y1]; a null value (or a reference to one) gives a cleared rectangle.
    explicit PDFRect(const PDFObj& array) { SetFromArray(array); }

    void Clear() { *this = PDFRect(); }
    void Set(double x, double y, double width, double height);
    void SetFromArray(const PDFObj& array);

    bool IsValid() const { return valid_; }
    double GetX() const { return x_; }
    double GetY() const { return y_; }
    double GetLeft() const { return width_ < 0 ? x_ + width_ : x_; }
    double GetRight() const { return width_ < 0 ? x_ : x_ + width_; }
    double GetBottom() const { return height_ < 0 ? y_ + height_ : y_; }
    double GetTop() const { return height_ < 0 ? y_ : y_ + height_; }
    double GetWidth() const { return width_ < 0 ? -width_ : width_; }
    double GetHeight() const { return height_ < 0 ? -height_ : height_; }

    // Keeps the overlap with a valid rectangle (never a negative extent); the valid flag of this
    // rectangle does not change.
    void Intersect(const PDFRect& other);
    // "empty", or "(LBRT) left bottom right top"; no line end.
    void Describe(HLStream* stream) const;
    // Two invalid rectangles are equal, an invalid one never equals a valid one; valid ones
    // compare all four edges.
    bool IsEqual(const PDFRect& other) const;

private:
    double x_ = 0;
    double y_ = 0;
    double width_ = 0;
    double height_ = 0;
    bool valid_ = false;
};

struct PDFPathSegment
{
    // The operator's character; "re" is held as 'r'.
    int32_t op = 0;
    // Index of the first operand in the path's coordinates, and the operand count.
    int32_t first = 0;
    int32_t count = 0;
};

class PDFPath : public HLObject
{
public:
    HL_DECLARE_CLASS(PDFPath, HLObject)

    PDFPath() = default;
    // Deep gives the new path its own arrays; otherwise they are shared until one side writes.
    PDFPath(const PDFPath& other, bool deep);
    PDFPath& operator=(const PDFPath&) = delete;
    ~PDFPath() override;

    // Appends the segment and its operands; returns the operand count.
    int32_t AddSegment(int32_t op, const HLVector& operands);
    // With release both arrays give up their storage.
    void Clear(bool release);
    bool IsEqual(const PDFPath& other) const;
    // The bounds of every point (curve control points included), mapped through the state's
    // matrix when a state is given; a path without points gives a valid empty rectangle at 0, 0.
    PDFRect GetBounds(const PDFGraphicState* state) const;
    // One line: the segments as "op operands" separated by one blank; "empty path\n" without.
    void Describe(HLStream* stream) const;
    // The content-stream form, one segment a line, operands as single-precision reals.
    void Write(PDFDoc* doc, HLStream* stream) const;

    const HLArray<PDFPathSegment>& GetSegments() const { return segments_; }
    const HLArray<double>& GetCoordinates() const { return coordinates_; }

private:
    HLArray<PDFPathSegment> segments_;
    HLArray<double> coordinates_;
};

struct PDFClipEntry
{
    // Exactly one of the two is set: the path of a "W" or "W*", or the elements of a text clip.
    HLObjectPtr<PDFPath> path;
    int32_t evenOdd = 0;
    HLObjectPtr<PDFElementList> textClip;
};

class PDFClippingPath : public HLObject
{
public:
    HL_DECLARE_CLASS(PDFClippingPath, HLObject)

    PDFClippingPath() = default;
    // Shares the entries until one side writes; the cached bounds travel along.
    PDFClippingPath(const PDFClippingPath& other);
    PDFClippingPath& operator=(const PDFClippingPath& other);
    ~PDFClippingPath() override;

    // A null path or list does nothing; adopt takes over the caller's reference. Either one
    // forgets the cached bounds.
    void AddPath(PDFPath* path, bool adopt, bool evenOdd);
    void AddTextClip(PDFElementList* list, bool adopt);

    int32_t GetCount() const { return entries_.GetCount(); }
    const PDFClipEntry& GetEntry(int32_t index) const { return entries_.GetAt(index); }

    bool IsEqual(const PDFClippingPath& other) const;
    // The intersection of the path entries' bounds; a text clip, or no entry, gives an invalid
    // rectangle (not bounded).
    PDFRect GetBounds(const PDFGraphicState* state) const;
    // Computes the bounds into the cache while the cache is invalid.
    const PDFRect& GetCachedBounds(const PDFGraphicState* state);
    void Describe(HLStream* stream) const;
    // Each path entry's content form, then "W n" or "W* n" and a tab; text clips write nothing.
    void Write(PDFDoc* doc, HLStream* stream) const;

private:
    HLArray<PDFClipEntry> entries_;
    PDFRect boundsCache_;
};
