#include "HLCore/HLArray.h"

#include "HLCore/HLString.h"

HLString HLArrayToString(const HLArray<int32_t>& array)
{
    HLString text, number;
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        if (i > 0)
            text += ' ';
        text += number.Format("%d", array.GetAt(i));
    }
    return text;
}

HLString HLArrayToString(const HLArray<double>& array, const char* format)
{
    HLString text, number;
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        if (i > 0)
            text += ' ';
        text += number.Format(format ? format : "%f", array.GetAt(i));
    }
    return text;
}
