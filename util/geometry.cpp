// angle_degrees: the whole-degree direction of a vector, as the automap and effects use it.
#include "util/geometry.h"

#include <cmath>

int angle_degrees(double dx, double dy) {
    // Infinite or NaN components have no direction; like the zero vector they point "up".
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return 90;
    // The 0.001 keeps a vertical vector from dividing by zero, and 6.2832 stands in for 2 pi;
    // both shift a few results by a degree, and those exact results are what callers draw.
    int x = (int)floor(atan(fabs(dy / (dx + 0.001))) * 360 / 6.2832 + 0.5);
    if (dx >= 0 && dy < 0)
        x = -x;
    else if (dx < 0 && dy >= 0)
        x = 180 - x;
    else if (dx < 0 && dy < 0)
        x = x - 180;
    while (x < 0)
        x += 360;
    while (x > 360)
        x -= 360;
    return x;
}
