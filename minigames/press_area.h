// Where a press counts on a stage. Each game tests its areas its own way:
// some take the edges of the area, some only what lies strictly inside, so
// the kind of bounds is part of the area.
#pragma once

#include "platform/surface.h"

namespace picotam {

struct PressArea {
    enum Bounds { Inclusive, Strict };

    int left;
    int top;
    int right;
    int bottom;
    Bounds bounds;

    constexpr bool contains(int x, int y) const
    {
        if (bounds == Inclusive)
            return x >= left && x <= right && y >= top && y <= bottom;
        return x > left && x < right && y > top && y < bottom;
    }
};

// left <= x <= right and top <= y <= bottom.
constexpr PressArea inclusiveArea(int left, int top, int right, int bottom)
{
    return {left, top, right, bottom, PressArea::Inclusive};
}
// Strictly inside a picture's place: its edges do not count.
constexpr PressArea strictlyInside(const platform::Rect& r)
{
    return {r.Left, r.Top, r.Right, r.Bottom, PressArea::Strict};
}

}  // namespace picotam
