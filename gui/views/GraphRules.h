#pragma once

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

} // namespace GraphRules
