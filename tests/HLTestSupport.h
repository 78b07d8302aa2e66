// Shared helpers of the engine's tests: printing of engine values and checks of raised errors.
#pragma once
#include <gtest/gtest.h>

#include <ostream>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"

inline void PrintTo(const HLString& s, std::ostream* os)
{
    *os << '"' << s.GetCString() << '"';
}

// Expects f to raise an HLError with the code and line (and the reduced source name, when given).
template <typename F>
void ExpectError(F f, int32_t code, int32_t line, const char* file = nullptr)
{
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), code);
        EXPECT_EQ(error.GetLine(), line);
        if (file) {
            EXPECT_STREQ(error.GetFile(), file);
        }
    }
}
