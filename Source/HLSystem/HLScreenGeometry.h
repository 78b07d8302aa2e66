// Points and rectangles on the desktop, in screen pixels.
#pragma once
#include <cstdint>

// The value lies between the two bounds, in either order, bounds included.
bool HLIsBetween(int32_t value, int32_t bound1, int32_t bound2);

class HLPoint
{
public:
    HLPoint() = default;
    HLPoint(int32_t x, int32_t y) : x_(x), y_(y) {}

    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    bool operator==(const HLPoint& other) const = default;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// Right and bottom are the far edges and belong to the rectangle.
class HLRect
{
public:
    HLRect() = default;
    HLRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom)
    {
    }

    int32_t GetLeft() const { return left_; }
    int32_t GetTop() const { return top_; }
    int32_t GetRight() const { return right_; }
    int32_t GetBottom() const { return bottom_; }
    int32_t GetWidth() const { return right_ - left_; }
    int32_t GetHeight() const { return bottom_ - top_; }
    bool operator==(const HLRect& other) const = default;
    // Edges in either order: a rectangle with right < left still holds the points between.
    bool Contains(const HLPoint& point) const;

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};
