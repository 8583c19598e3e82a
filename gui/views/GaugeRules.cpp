#include "views/GaugeRules.h"

#include <climits>
#include <cmath>

namespace GaugeRules {

Qt::GlobalColor stateColor(double value, double low, double high)
{
    if (value < low)
        return Qt::blue;
    if (value < high)
        return Qt::green;
    return Qt::red;
}

BarRange autoScaleRange(double value)
{
    // Kept inside int so that the range's upper end still fits.
    const double shifted = std::isnan(value) ? 0.0 : std::trunc(value - 10.0);
    const double limit = static_cast<double>(INT_MAX / 2);
    const int n = static_cast<int>(shifted < -limit ? -limit : (shifted > limit ? limit : shifted));
    BarRange range;
    range.low = (n / 5) * 5;
    range.high = range.low + 20;
    return range;
}

bool labelFontsStay(int channel, const bool measured[5])
{
    switch (channel) {
    case 1:
    case 4:
        return measured[2] && measured[3];
    case 2:
    case 3:
        return measured[1] && measured[4];
    default:
        return false;
    }
}

} // namespace GaugeRules
