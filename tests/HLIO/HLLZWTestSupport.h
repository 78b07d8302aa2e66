// Test data for the LZW decoder: a plain encoder written from the format's description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A plain LZW encoder (codes of 9 to 12 bits, a clear code first and when the table is full)
// to make test data; earlyChange as in the decoder.
inline std::vector<uint8_t> LZWEncode(const std::string& data, int earlyChange)
{
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    int width = 9;
    auto put = [&](int code) {
        bits = (bits << width) | static_cast<uint32_t>(code);
        count += width;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(bits >> (count - 8)));
            count -= 8;
        }
    };
    std::vector<std::vector<int>> table;
    auto reset = [&] {
        table.assign(4096, std::vector<int>(256, -1));
        width = 9;
    };
    reset();
    int next = 258;
    put(256);
    int current = -1;
    for (unsigned char c : data) {
        if (current < 0) {
            current = c;
            continue;
        }
        if (table[current][c] >= 0) {
            current = table[current][c];
            continue;
        }
        put(current);
        table[current][c] = next++;
        if (next + earlyChange > (1 << width) && width < 12)
            ++width;
        if (next >= 4094) {
            put(256);
            reset();
            next = 258;
        }
        current = c;
    }
    if (current >= 0)
        put(current);
    put(257);
    if (count > 0)
        out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    return out;
}
