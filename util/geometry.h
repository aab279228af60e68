// Small geometry helpers.
#pragma once

// Whole degrees of the vector (dx, dy), from +x towards +y, in [0, 360]; (0, 0) gives 90.
int angle_degrees(double dx, double dy);
