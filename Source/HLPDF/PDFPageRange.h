// A page range: a text such as "1-3, 7, last" and a mode that says what the range selects, for
// the tools that process or delete pages one by one.
//
// The text is a list of items separated by "," or ";", blanks around an item ignored. An empty
// item ends the list; when more text follows it the range is invalid (a trailing separator is
// harmless). Each item is lowered, the words "first", "last", "end" and "mid" become 1, n, n and
// n / 2, every "[expression]" becomes its value rounded to an integer, and the item must then be
// a page number N or a span "N-M" with M >= N (digits only, blanks allowed around the numbers).
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

class PDFPageRange
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFPageRange";

    // Modes: what is processed and what is deleted.
    enum Mode : int32_t {
        kAllPages = 0,        // every page processed, none deleted
        kProcessInside = 1,   // the pages in the range processed
        kProcessOutside = 2,  // the pages outside the range processed
        kDeleteOutside = 3,   // the pages outside the range deleted, those in it processed
        kDeleteInside = 4,    // the pages in the range deleted, the others processed
    };

    PDFPageRange() = default;
    PDFPageRange(const HLString& text, int32_t mode) : text_(text), mode_(mode) {}

    const HLString& GetText() const { return text_; }
    void SetText(const HLString& text) { text_ = text; }
    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }

    // Whether page p of n lies in the range. Without a validity request the first item holding
    // the page ends the evaluation and an error of the expression evaluator propagates; with one
    // every item is examined and an evaluator error makes the text invalid. A malformed item
    // gives false.
    bool Contains(int32_t page, int32_t count, bool* valid = nullptr) const;
    // True in mode 0; otherwise whether the text is well formed (tested for page 0 of 1).
    bool IsValid() const;
    // ArgErr for a mode outside 0 to 4.
    bool IsPageProcessed(int32_t page, int32_t count) const;
    // ArgErr for a mode above 4.
    bool IsPageDeleted(int32_t page, int32_t count) const;
    // The pages 1 to n whose Contains differs from invert, as runs "a" or "a-b" joined with ",";
    // the count receives their number.
    HLString Format(bool invert, int32_t count, int32_t* selected = nullptr) const;
    // The processed pages as a range text (mode 0: the text's own selection). ArgErr for a mode
    // outside 0 to 4.
    HLString GetProcessedPagesText(int32_t count, int32_t* selected = nullptr) const;
    // The deleted pages as a range text; modes 0 to 2 give the empty text and leave the count
    // alone. ArgErr for a mode outside 0 to 4.
    HLString GetDeletedPagesText(int32_t count, int32_t* selected = nullptr) const;

private:
    HLString text_;
    int32_t mode_ = kAllPages;
};
