#include "HLSystem/HLScreenGeometry.h"

bool HLIsBetween(int32_t value, int32_t bound1, int32_t bound2)
{
    return bound1 <= bound2 ? bound1 <= value && value <= bound2 : bound2 <= value && value <= bound1;
}

bool HLRect::Contains(const HLPoint& point) const
{
    return HLIsBetween(point.GetX(), left_, right_) && HLIsBetween(point.GetY(), top_, bottom_);
}
