// Helpers of the measurement-data tests.
#pragma once
#include <clocale>
#include <string>

// Runs a scope under the German locale (decimal comma), so that locale-dependent number
// printing or reading shows up.
class HLGermanLocaleScope
{
public:
    HLGermanLocaleScope() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~HLGermanLocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
    HLGermanLocaleScope(const HLGermanLocaleScope&) = delete;
    HLGermanLocaleScope& operator=(const HLGermanLocaleScope&) = delete;

private:
    std::string saved_;
};
