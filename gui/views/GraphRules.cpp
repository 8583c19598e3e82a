#include "views/GraphRules.h"

namespace GraphRules {

std::optional<AxisWindow> narrowAxisWindow(double minimum, double maximum)
{
    if (!(maximum - minimum < 0.05))
        return std::nullopt;
    // The constants are the doubles 0.05 × 0.05 and 0.1 × 0.1, kept bit for bit so
    // that windows land on the same grid as always.
    const double margin = 0.05 * 0.05;
    const double step = 0.1 * 0.1;
    const double mid = (minimum + maximum) * 0.5;
    const int n = static_cast<int>((mid - 0.025) * 100);
    double lower = n * 0.01;
    if (minimum - lower < margin)
        lower -= step;
    double upper = lower + 0.05;
    while (upper < maximum + margin)
        upper += step;
    return AxisWindow{lower, upper};
}

} // namespace GraphRules
