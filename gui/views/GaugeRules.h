#pragma once

#include <Qt>

// Rules of the bar gauges, free of widgets.
namespace GaugeRules {

// Colour of a channel's bar for value v and the colour window [low, high]:
// blue below low, green from low up to (not including) high, red from high on.
Qt::GlobalColor stateColor(double value, double low, double high);

// Bar range that autoscaling places around a value: the value less 10, cut to a
// whole number toward zero, then to a multiple of 5 toward zero, is the lower end;
// the upper end lies 20 above it. 23.4 gives 10 … 30, -3.2 gives -10 … 10.
struct BarRange {
    int low = 0;
    int high = 0;
};
BarRange autoScaleRange(double value);

// Whether the value labels keep their fonts when channel becomes measured: they do
// when both channels of the other diagonal of the 2 × 2 gauge grid are measured
// (channels 2 and 3 for channels 1 and 4; channels 1 and 4 for channels 2 and 3).
// measured is indexed by channel number 1 … 4. Any other channel never keeps them.
bool labelFontsStay(int channel, const bool measured[5]);

// Point size the value labels drop to when they do not stay.
constexpr int kSmallLabelPointSize = 40;

} // namespace GaugeRules
