/*
 * Decides whether a page lies in a textual range and turns that answer into processed or deleted
 * pages according to the mode. Contains is the core: it cuts the text into items, has ItemInterval
 * replace words and bracketed expressions to get a first and last page, and compares the page with
 * that interval. The other methods build on it and invert its answer where the mode calls for it.
 * Nothing parsed is kept, so the text is evaluated anew for each page asked.
 */
#include "HLPDF/PDFPageRange.h"

#include <cmath>
#include <limits>

#include "HLCore/HLError.h"
#include "HLMath/HLEvaluate.h"
#include "HLPDF/PDFNumberArrays.h"

namespace PDFPageRangeLocal {

constexpr const char* kBlanks = " \t";
constexpr const char* kSeparators = ",;";

// A text of digits as a page number; numbers beyond the int range stand for its largest value.
int32_t PageNumber(const HLString& digits)
{
    int64_t value = 0;
    for (int32_t i = 0, n = digits.GetLength(); i < n; ++i) {
        value = value * 10 + (digits[i] - '0');
        // Checking after every digit keeps the 64-bit value from overflowing however long the text
        // is: "99999999999" ends here with 2147483647. The text must hold digits only, which
        // callers check with IsNumber.
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

bool IsNumber(const HLString& text)
{
    return !text.IsEmpty() && HLIsAllDigits(text);
}

// Replaces every bracketed expression by its rounded value; false for a "[" without "]" or a
// value that is no integer.
bool EvaluateBrackets(HLString& item)
{
    // The search restarts at the beginning after each replacement and ends because the inserted
    // number holds no bracket. An expression closes at the first "]" behind its "[", so brackets
    // cannot nest.
    for (int32_t open = item.Find("["); open >= 0; open = item.Find("[")) {
        const int32_t close = item.Find("]", open + 1);
        if (close < 0)
            return false;
        HLEvaluateDouble evaluator;
        const double value = evaluator.EvaluateText(item.Mid(open + 1, close - open - 1)) + 0.5;
        // The range is tested before the cast, since converting a NaN, an infinity or a double
        // outside the int range to int32_t is undefined.
        if (!std::isfinite(value) || value <= std::numeric_limits<int32_t>::min() ||
            value >= std::numeric_limits<int32_t>::max())
            return false;
        HLString number;
        number.SetLong(static_cast<int32_t>(std::trunc(value)));
        item = item.Left(open) + number + item.Mid(close + 1);
    }
    return true;
}

// The interval of one item after its words were replaced; false when it is malformed.
bool ItemInterval(HLString item, int32_t count, int32_t& first, int32_t& last)
{
    HLString n, half;
    n.SetLong(count);
    half.SetLong(count / 2);
    // Words are replaced before the brackets are evaluated, so they also work inside expressions:
    // for 10 pages "[last-1]-last" becomes "[10-1]-10" and then "9-10".
    item = item.ToLower().Replace("first", "1").Replace("last", n.GetCString()).Replace("end", n.GetCString());
    item = item.Replace("mid", half.GetCString());
    if (!EvaluateBrackets(item))
        return false;
    // The dash can be looked for only now: before the evaluation, the minus in "[10-1]" would have
    // been taken for the dash of a span.
    const int32_t dash = item.FindChar('-');
    if (dash < 0) {
        if (!IsNumber(item))
            return false;
        first = last = PageNumber(item);
        return true;
    }
    const HLString a = item.Left(dash).Trim(kBlanks), b = item.Mid(dash + 1).Trim(kBlanks);
    if (!IsNumber(a) || !IsNumber(b))
        return false;
    first = PageNumber(a);
    last = PageNumber(b);
    return last >= first;
}

}  // namespace PDFPageRangeLocal

bool PDFPageRange::Contains(int32_t page, int32_t count, bool* valid) const
{
    using namespace PDFPageRangeLocal;
    if (valid)
        *valid = true;
    bool result = false;
    try {
        int32_t position = 0;
        for (;;) {
            const HLString item = text_.GetToken(position, false, kSeparators).Trim(kBlanks);
            if (item.IsEmpty()) {
                // An empty item ends the list; items behind it would be silently dropped.
                if (valid && !text_.Mid(position).Trim(" \t,;").IsEmpty())
                    *valid = false;
                return result;
            }
            int32_t first = 0, last = 0;
            if (!ItemInterval(item, count, first, last)) {
                if (valid)
                    *valid = false;
                return false;
            }
            if (first <= page && page <= last) {
                result = true;
                // Without a validity request, malformed items behind the first match go unnoticed:
                // in "2,x" page 2 is inside, while page 3 gets as far as "x" and gives false.
                if (!valid)
                    return true;
            }
        }
    } catch (const HLError&) {
        if (!valid)
            throw;
        *valid = false;
        return result;
    }
}

bool PDFPageRange::IsValid() const
{
    if (mode_ == kAllPages)
        return true;
    bool valid = true;
    // The validity pointer makes Contains read on after a match and keeps evaluator errors from
    // propagating; the membership it returns is of no interest here.
    Contains(0, 1, &valid);
    return valid;
}

bool PDFPageRange::IsPageProcessed(int32_t page, int32_t count) const
{
    switch (mode_) {
    case kAllPages:
        return true;
    case kProcessInside:
    case kDeleteOutside:
        return Contains(page, count);
    case kProcessOutside:
    case kDeleteInside:
        return !Contains(page, count);
    default:
        HLRaise(ArgErr, nullptr, kSource, 100);
    }
}

bool PDFPageRange::IsPageDeleted(int32_t page, int32_t count) const
{
    if (mode_ <= kProcessOutside)
        return false;
    if (mode_ == kDeleteOutside)
        return !Contains(page, count);
    if (mode_ == kDeleteInside)
        return Contains(page, count);
    HLRaise(ArgErr, nullptr, kSource, 110);
}

HLString PDFPageRange::Format(bool invert, int32_t count, int32_t* selected) const
{
    HLString text, run;
    int32_t total = 0;
    // Each round skips one page or writes one whole run. For "2-3" and 5 pages, invert false gives
    // "2-3" with a total of 2, invert true gives "1,4-5" with a total of 3.
    for (int32_t page = 1; page <= count;) {
        if (Contains(page, count) == invert) {
            ++page;
            continue;
        }
        const int32_t first = page;
        while (page < count && Contains(page + 1, count) != invert)
            ++page;
        if (first == page)
            run.Format("%d", first);
        else
            run.Format("%d-%d", first, page);
        if (!text.IsEmpty())
            text += ",";
        text += run;
        total += page - first + 1;
        ++page;
    }
    // Written only after the loop, so an evaluator error leaves the caller's count unchanged.
    if (selected)
        *selected = total;
    return text;
}

HLString PDFPageRange::GetProcessedPagesText(int32_t count, int32_t* selected) const
{
    if (mode_ < kAllPages || mode_ > kDeleteInside)
        HLRaise(ArgErr, nullptr, kSource, 120);
    return Format(mode_ == kProcessOutside || mode_ == kDeleteInside, count, selected);
}

HLString PDFPageRange::GetDeletedPagesText(int32_t count, int32_t* selected) const
{
    if (mode_ < kAllPages || mode_ > kDeleteInside)
        HLRaise(ArgErr, nullptr, kSource, 130);
    if (mode_ < kDeleteOutside)
        return HLString();
    // Only modes 3 and 4 get here. For "2" of 3 pages, mode 3 gives "1,3" and mode 4 gives "2".
    return Format(mode_ == kDeleteOutside, count, selected);
}
