// Rules of the bar gauges without widgets: state colour, autoscaled bar range and the
// value-label font rule.
#include "views/GaugeRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ColorCase {
    double value;
    double low;
    double high;
    Qt::GlobalColor expected;
};

class GaugeStateColor : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(GaugeStateColor, BlueBelowGreenInsideRedFromHighOn)
{
    const ColorCase c = GetParam();
    EXPECT_EQ(GaugeRules::stateColor(c.value, c.low, c.high), c.expected)
        << c.value << " in " << c.low << " … " << c.high;
}

INSTANTIATE_TEST_SUITE_P(Boundaries, GaugeStateColor,
                         ::testing::Values(ColorCase{9.99, 10, 30, Qt::blue}, ColorCase{10.0, 10, 30, Qt::green},
                                           ColorCase{29.99, 10, 30, Qt::green}, ColorCase{30.0, 10, 30, Qt::red},
                                           ColorCase{250.0, 10, 30, Qt::red},
                                           // a cleared channel lies below every window
                                           ColorCase{-100000.0, 10, 30, Qt::blue},
                                           ColorCase{29.99, 30, 60, Qt::blue}, ColorCase{60.0, 30, 60, Qt::red},
                                           // low is tested first: an inverted window shows blue below low
                                           ColorCase{5.0, 10, 0, Qt::blue}, ColorCase{12.0, 10, 0, Qt::red}));

struct RangeCase {
    double value;
    int low;
    int high;
};

class GaugeAutoScale : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(GaugeAutoScale, PlacesTwentyUnitsFromMultipleOfFiveTowardZero)
{
    const RangeCase c = GetParam();
    const GaugeRules::BarRange range = GaugeRules::autoScaleRange(c.value);
    EXPECT_EQ(range.low, c.low) << c.value;
    EXPECT_EQ(range.high, c.high) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Examples, GaugeAutoScale,
                         ::testing::Values(RangeCase{23.4, 10, 30}, RangeCase{45.2, 35, 55}, RangeCase{2.0, -5, 15},
                                           RangeCase{-3.2, -10, 10}, RangeCase{10.0, 0, 20},
                                           RangeCase{9.99, 0, 20}, RangeCase{-273.15, -280, -260},
                                           RangeCase{14.99, 0, 20}, RangeCase{15.0, 5, 25},
                                           RangeCase{-4.99, -10, 10}, RangeCase{-5.0, -15, 5}));

TEST(GaugeAutoScaleLimits, HugeValuesStayInsideInt)
{
    const GaugeRules::BarRange up = GaugeRules::autoScaleRange(1e300);
    EXPECT_GT(up.low, 0);
    EXPECT_EQ(up.high, up.low + 20);
    const GaugeRules::BarRange down = GaugeRules::autoScaleRange(-1e300);
    EXPECT_LT(down.low, 0);
    EXPECT_EQ(down.high, down.low + 20);
}

struct FontCase {
    int channel;
    bool measured1, measured2, measured3, measured4;
    bool stay;
};

class LabelFontRule : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(LabelFontRule, FontsStayOnlyWhenTheOtherDiagonalIsMeasured)
{
    const FontCase c = GetParam();
    const bool measured[5] = {false, c.measured1, c.measured2, c.measured3, c.measured4};
    EXPECT_EQ(GaugeRules::labelFontsStay(c.channel, measured), c.stay) << "channel " << c.channel;
}

INSTANTIATE_TEST_SUITE_P(
    Diagonals, LabelFontRule,
    ::testing::Values(
        // channels 1 and 4 look at channels 2 and 3
        FontCase{1, true, true, true, false, true}, FontCase{4, false, true, true, true, true},
        FontCase{1, true, true, false, true, false}, FontCase{4, true, false, true, true, false},
        // channels 2 and 3 look at channels 1 and 4
        FontCase{2, true, true, false, true, true}, FontCase{3, true, false, true, true, true},
        FontCase{2, true, true, true, false, false}, FontCase{3, false, true, true, true, false},
        // any other channel number always drops the fonts
        FontCase{0, true, true, true, true, false}, FontCase{5, true, true, true, true, false}));

} // namespace
