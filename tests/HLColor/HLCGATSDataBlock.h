// A small reader of the data block of a CGATS text with the fields SAMPLE_ID, four CMYK and three
// Lab values, for tests and benchmarks that train on real measurements.
#pragma once
#include <cstdio>
#include <cstring>
#include <array>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"

// False when the file cannot be read or holds no patch.
inline bool HLReadCMYKLabBlock(const std::string& path, HLMatrix& cmyk, HLMatrix& lab)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    char line[512];
    bool inData = false;
    std::vector<std::array<double, 7>> rows;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "BEGIN_DATA", 10) == 0 && line[10] != '_') {
            inData = true;
            continue;
        }
        if (std::strncmp(line, "END_DATA", 8) == 0 && line[8] != '_')
            break;
        std::array<double, 7> v{};
        int id = 0;
        if (inData && std::sscanf(line, "%d %lf %lf %lf %lf %lf %lf %lf", &id, &v[0], &v[1], &v[2], &v[3], &v[4],
                                  &v[5], &v[6]) == 8)
            rows.push_back(v);
    }
    std::fclose(file);
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return false;
    cmyk = HLMatrix(4, count, HLColorTypes::kCMYK);
    lab = HLMatrix(3, count, HLColorTypes::kLab);
    for (int j = 0; j < count; ++j) {
        for (int i = 0; i < 4; ++i)
            cmyk.GetRef(i, j) = rows[j][i];
        for (int i = 0; i < 3; ++i)
            lab.GetRef(i, j) = rows[j][4 + i];
    }
    return true;
}
