// The grid nodes of a written 'mft2' table as LittleCMS hands over the tag's bytes: each node's
// output after the table's output curves, 0..1 per channel. The profile tests check table
// contents node by node with it.
#pragma once
#include <lcms2.h>

#include <cstdint>
#include <vector>

struct StrandLutNodes
{
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t grid = 0;
    // Node k's outputs at values[k * outputs + c]; the first input channel varies slowest.
    std::vector<double> values;

    int32_t Count() const { return outputs > 0 ? static_cast<int32_t>(values.size()) / outputs : 0; }
    double At(int32_t node, int32_t channel) const { return values[static_cast<size_t>(node) * outputs + channel]; }
    // The grid index of input channel i of the node.
    int32_t Index(int32_t node, int32_t i) const
    {
        for (int32_t j = inputs - 1; j > i; --j)
            node /= grid;
        return node % grid;
    }
};

// Empty when the tag is missing or no well-formed 'mft2'.
inline StrandLutNodes StrandReadLutNodes(cmsHPROFILE profile, const char (&signature)[5])
{
    const cmsTagSignature tag = static_cast<cmsTagSignature>(
        (uint32_t(uint8_t(signature[0])) << 24) | (uint32_t(uint8_t(signature[1])) << 16) |
        (uint32_t(uint8_t(signature[2])) << 8) | uint8_t(signature[3]));
    StrandLutNodes nodes;
    const cmsInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    if (size < 52)
        return nodes;
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    cmsReadRawTag(profile, tag, raw.data(), static_cast<cmsUInt32Number>(size));
    auto word = [&raw](size_t at) { return static_cast<uint32_t>((raw[at] << 8) | raw[at + 1]); };
    if (raw[0] != 'm' || raw[1] != 'f' || raw[2] != 't' || raw[3] != '2')
        return nodes;
    const int32_t inputs = raw[8], outputs = raw[9], grid = raw[10];
    const uint32_t inEntries = word(48), outEntries = word(50);
    size_t count = 1;
    for (int32_t i = 0; i < inputs; ++i)
        count *= static_cast<size_t>(grid);
    const size_t clut = 52 + 2 * static_cast<size_t>(inputs) * inEntries;
    const size_t curves = clut + 2 * count * static_cast<size_t>(outputs);
    if (inputs < 1 || outputs < 1 || grid < 2 || outEntries < 2 || curves + 2 * outputs * outEntries > raw.size())
        return nodes;
    nodes.inputs = inputs;
    nodes.outputs = outputs;
    nodes.grid = grid;
    nodes.values.resize(count * static_cast<size_t>(outputs));
    for (size_t k = 0; k < count; ++k) {
        for (int32_t c = 0; c < outputs; ++c) {
            const double position = word(clut + 2 * (k * outputs + c)) / 65535.0 * (outEntries - 1);
            const uint32_t low = static_cast<uint32_t>(position);
            const uint32_t high = low + 1 < outEntries ? low + 1 : low;
            const size_t table = curves + 2 * static_cast<size_t>(c) * outEntries;
            const double a = word(table + 2 * low), b = word(table + 2 * high);
            nodes.values[k * outputs + c] = (a + (b - a) * (position - low)) / 65535.0;
        }
    }
    return nodes;
}
