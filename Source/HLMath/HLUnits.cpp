// Table-driven unit conversion of the numeric tool file.
#include "HLMath/HLMathTools.h"

#include <cstring>

#include "HLCore/HLString.h"

namespace {

constexpr const char* kHLUnitsSource = "Source/HLMath/HLMathTools";

// The code is the group number times 100 plus a position, so 203 is the third unit of group 2;
// position 0 holds the group's own name.
struct Unit
{
    int32_t code;
    const char* name;
    const char* symbol;
    double size;  // in the group's base unit; 0 for groups and formula units
};

// Codes have to run without gaps, both in groups and in positions, because UnitFromName stops at
// the first missing one: without 104, units 105 to 110 could not be found by name.
constexpr Unit kUnits[] = {
    {100, "Length", "", 0},
    {101, "Meter", "m", 1},
    {102, "Centimeter", "cm", 0.01},
    {103, "Millimeter", "mm", 0.001},
    {104, "Kilometer", "km", 1000},
    {105, "Mile (US)", "mi", 1609.347218694},
    {106, "Foot", "ft", 0.3048},
    {107, "Yard", "yd", 0.9144},
    {108, "Inch", "in", 0.0254},
    {109, "Point", "pt", 0.0254 / 72},
    {110, "Point (150 dpi)", "", 0.0254 / 150},
    {200, "Volume", "", 0},
    {201, "Litre", "l", 1},
    {202, "Millilitre", "ml", 0.001},
    {203, "Gallon", "gal", 3.785411784},
    {204, "Liquid ounce", "fl oz", 0.0295735295625},
    {300, "Area", "", 0},
    {301, "Square metre", "sqm", 1},
    {302, "Square kilometer", "sqkm", 1000000},
    {303, "Square mile", "sqmi", 2589988.110336},
    {304, "Square foot", "sqft", 0.09290304},
    {305, "Square yard", "sqyd", 0.83612736},
    {306, "Acre", "acre", 4046.8564224},  // the international acre: 43,560 square feet
    {400, "Temperature", "", 0},
    {401, "Celsius", "C", 1},
    {402, "Fahrenheit", "F", 0},
    {403, "Kelvin", "K", 0},
    {500, "Weight", "", 0},
    {501, "Gramm", "g", 1},
    {502, "Milligramm", "mg", 0.001},
    {503, "Kilogramm", "kg", 1000},
    {504, "Ton", "t", 1000000},
    {505, "Pound (US)", "lb", 453.59237},
    {506, "Stone (US)", "st", 5669.904625},
    {600, "Angle", "", 0},
    {601, "Degree", "deg", 1},
    {602, "Radian", "rad", 57.29577951308232},
};

const Unit* FindUnit(int32_t code)
{
    for (const Unit& u : kUnits)
        if (u.code == code)
            return &u;
    return nullptr;
}

// A unit (not a group) converted by a factor, or null.
const Unit* FactorUnit(int32_t code)
{
    const Unit* u = FindUnit(code);
    // Fahrenheit and Kelvin need an offset and carry size 0, so letting them through would end in
    // a division by zero. Celsius passes with size 1 as the base of its group.
    return (u && code % 100 != 0 && code != 402 && code != 403) ? u : nullptr;
}

}  // namespace

HLString UnitName(int32_t code)
{
    const Unit* u = FindUnit(code);
    // The empty string for an unknown code is what ends the loops in UnitFromName.
    return HLString(u ? u->name : "");
}

HLString UnitSymbol(int32_t code)
{
    const Unit* u = FindUnit(code);
    return HLString(u ? u->symbol : "");
}

int32_t UnitFromName(const HLString& name)
{
    for (int32_t g = 1;; ++g) {
        if (UnitName(g * 100).IsEmpty())
            return 0;
        // Starts at 1, so a group name such as "Length" is not matched and the search ends with 0.
        for (int32_t i = 1; i <= 99; ++i) {
            HLString unit = UnitName(g * 100 + i);
            if (unit.IsEmpty())
                break;
            if (unit == name)
                return g * 100 + i;
        }
    }
}

double ConvertUnit(double x, int32_t from, int32_t to, uint32_t flags)
{
    // Equal codes return before any check, so x comes back unrounded even with the rounding flag,
    // and the code itself is not validated.
    if (from == to)
        return x;
    // Integer division leaves the group: 108 and 109 are both in group 1, while 108 and 201 are
    // refused.
    if (from / 100 != to / 100)
        HLRaise(ArgErr, nullptr, kHLUnitsSource, 3247);
    // Each conversion goes through the group's base unit, so no pair needs its own factor. 68
    // Fahrenheit becomes 20 Celsius and then 293.15 Kelvin; 1 inch becomes 0.0254 metres and then
    // 72 points.
    double base;
    if (from == 402)
        base = (x - 32) / 9 * 5;
    else if (from == 403)
        base = x - 273.15;
    else if (const Unit* u = FactorUnit(from))
        base = x * u->size;
    else
        HLRaise(ArgErr, nullptr, kHLUnitsSource, 3289);
    double result;
    if (to == 402)
        result = base * 9 / 5 + 32;
    else if (to == 403)
        result = base + 273.15;
    else if (const Unit* u = FactorUnit(to))
        result = base / u->size;
    else
        HLRaise(ArgErr, nullptr, kHLUnitsSource, 3332);
    // Rounding is applied to the final value alone, so the base value keeps its full precision.
    return (flags & 1u) ? RoundHalfAway(result) : result;
}
