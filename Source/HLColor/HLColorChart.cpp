#include "HLColor/HLColorChart.h"

HLColorChart::HLColorChart() : keywords_(new HLDataBase(), true)
{
}

HLColorChart::~HLColorChart() = default;
