// Printing of engine values in test failure messages.
#pragma once
#include <ostream>

#include "HLCore/HLString.h"

inline void PrintTo(const HLString& s, std::ostream* os)
{
    *os << '"' << s.GetCString() << '"';
}
