// Reader of the CIE tables that Debian's colord-data ships as CGATS-like text files (values of
// the fluorescent illuminants as CIE values / 100): an independent source for the engine's tables.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HLColordTable
{
    double firstNM = 0;
    double stepNM = 0;
    std::vector<std::vector<double>> rows;

    // The value of a row at a wavelength on the file's grid.
    double At(size_t row, double nm) const
    {
        const auto index = static_cast<size_t>(std::lround((nm - firstNM) / stepNM));
        return rows.at(row).at(index);
    }
};

inline HLColordTable HLReadColordTable(const std::string& name)
{
    HLColordTable table;
    std::ifstream file("/usr/share/colord/" + name);
    EXPECT_TRUE(file.good()) << "colord-data file missing: " << name;
    std::string line;
    double last = 0;
    int32_t bands = 0;
    bool inData = false;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "SPECTRAL_START_NM")
            words >> table.firstNM;
        else if (key == "SPECTRAL_END_NM")
            words >> last;
        else if (key == "SPECTRAL_BANDS")
            words >> bands;
        else if (key == "BEGIN_DATA")
            inData = true;
        else if (key == "END_DATA")
            inData = false;
        else if (inData && !key.empty()) {
            std::vector<double> row{std::stod(key)};
            double value;
            while (words >> value)
                row.push_back(value);
            table.rows.push_back(row);
        }
    }
    if (bands > 1)
        table.stepNM = (last - table.firstNM) / (bands - 1);
    return table;
}
