#pragma once

#include <QtGlobal>

#include <optional>

namespace GraphRules {

struct AxisWindow {
    double lower;
    double upper;
};

// The fixed window a value axis gets while its data span less than 0.05: 0.05 wide on a
// grid of 0.01, with at least 0.0025 between the data and either edge. No window for a
// wider span (the axis is then auto-scaled).
std::optional<AxisWindow> narrowAxisWindow(double minimum, double maximum);

// A manual axis range as the zoom dialog's two boxes hold it, counted in the smallest
// step the boxes show (whole seconds, hundredths), so that the rules compare what the
// user sees and not the binary fractions behind it.
struct StepRange {
    qint64 lower;
    qint64 upper;
};
qint64 toSteps(double value, int decimals);
double fromSteps(qint64 steps, int decimals);

// The range after the user set one of its bounds (lowerEdited: the lower one): the edited
// bound gives way to keep at least gap steps to the other. Each bound stays within the
// limits of its box; where the edited box cannot give way any further, the other bound
// moves instead.
StepRange separateBounds(StepRange range, qint64 gap, bool lowerEdited, StepRange lowerLimits,
                         StepRange upperLimits);

} // namespace GraphRules
