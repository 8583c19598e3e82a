#include "views/GraphRules.h"

#include <cmath>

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

qint64 toSteps(double value, int decimals)
{
    return qRound64(value * std::pow(10.0, decimals));
}

double fromSteps(qint64 steps, int decimals)
{
    return static_cast<double>(steps) / std::pow(10.0, decimals);
}

StepRange separateBounds(StepRange range, qint64 gap, bool lowerEdited, StepRange lowerLimits,
                         StepRange upperLimits)
{
    auto limit = [](qint64 v, StepRange limits) { return qBound(limits.lower, v, limits.upper); };
    range.lower = limit(range.lower, lowerLimits);
    range.upper = limit(range.upper, upperLimits);
    if (range.upper - range.lower >= gap)
        return range;
    if (lowerEdited) {
        range.lower = limit(range.upper - gap, lowerLimits);
        range.upper = limit(qMax(range.upper, range.lower + gap), upperLimits);
    } else {
        range.upper = limit(range.lower + gap, upperLimits);
        range.lower = limit(qMin(range.lower, range.upper - gap), lowerLimits);
    }
    return range;
}

} // namespace GraphRules
