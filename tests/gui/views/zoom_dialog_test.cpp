// The zoom dialog's rules against a recording stand-in for the graphs.
#include "views/ZoomDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <map>

namespace {

// Graphs that only keep their scales.
class FakeGraphs : public GraphAxisOperations
{
public:
    struct Scale {
        double lower, upper;
        bool automatic;
    };
    std::map<int, Scale> scales{{TimeAxis, {0, 100, true}}, {TemperatureAxis, {-25, 125, true}},
                                {HumidityAxis, {0, 100, true}}};
    double dataMin = 10.0, dataMax = 30.0;
    int zoomIndex = 1;
    int refreshes = 0;

    void setGraphAxisAutoScale(GraphAxis axis) override { scales[axis].automatic = true; }
    void setGraphAxisScale(GraphAxis axis, double lower, double upper) override { scales[axis] = {lower, upper, false}; }
    void getAxisScale(GraphAxis axis, double &lower, double &upper) override
    {
        lower = scales[axis].lower;
        upper = scales[axis].upper;
    }
    void getCurveDataRange(GraphAxis, double &minimum, double &maximum) override
    {
        minimum = dataMin;
        maximum = dataMax;
    }
    void setAutoScaleRequest(GraphAxis, bool) override {}
    int getZoomRectIndex(int) override { return zoomIndex; }
    void resetCurvePens() override { ++refreshes; }
    void replotGraphs() override {}
};

class ZoomDialogTest : public ::testing::Test
{
protected:
    ZoomDialogTest() : dialog(&graphs) { dialog.connectControls(); }

    void typeInto(QDoubleSpinBox *box, double v) { box->setValue(v); }

    FakeGraphs graphs;
    ZoomDialog dialog;
};

TEST_F(ZoomDialogTest, FormAtConstruction)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zoom Dialog"));
    EXPECT_EQ(dialog.minimumSize(), QSize(455, 289));
    EXPECT_EQ(dialog.maximumSize(), QSize(455, 289));
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        EXPECT_TRUE(dialog.isAutoScale(axis));
        EXPECT_FALSE(dialog.minimumBox(axis)->isEnabled());
        EXPECT_FALSE(dialog.maximumBox(axis)->isEnabled());
        EXPECT_FALSE(dialog.minimumBox(axis)->keyboardTracking());
    }
    EXPECT_EQ(dialog.maximumBox(TimeAxis)->maximum(), 2147480000.0);
    EXPECT_EQ(dialog.minimumBox(TemperatureAxis)->minimum(), -200.0);
    EXPECT_EQ(dialog.maximumBox(HumidityAxis)->maximum(), 110.0);
    dialog.setTemperatureUnitLabels(2);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("unitLabel_3"))->text(), QStringLiteral("K"));
    dialog.setTemperatureUnitLabels(7);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("unitLabel_4"))->text(), QStringLiteral("K"));
}

TEST_F(ZoomDialogTest, ManualRangesNeverCross)
{
    // Time: unchecked, the boxes take the scale 0 … 40.
    graphs.scales[TimeAxis] = {0, 40, false};
    dialog.autoScaleXCheckBoxActivated(false);
    EXPECT_TRUE(dialog.minimumBox(TimeAxis)->isEnabled());
    EXPECT_EQ(dialog.maximumBox(TimeAxis)->value(), 40.0);
    typeInto(dialog.minimumBox(TimeAxis), 50);
    EXPECT_EQ(dialog.minimumBox(TimeAxis)->value(), 39.0);
    EXPECT_EQ(graphs.scales[TimeAxis].lower, 39.0);
    EXPECT_EQ(graphs.scales[TimeAxis].upper, 40.0);
    typeInto(dialog.maximumBox(TimeAxis), 10);
    EXPECT_EQ(dialog.maximumBox(TimeAxis)->value(), 40.0);

    // Temperature: a maximum of 20.02 above a minimum of 20.00 becomes 20.05.
    graphs.scales[TemperatureAxis] = {20.0, 30.0, false};
    dialog.autoScaleYCheckBoxTempActivated(false);
    EXPECT_FALSE(dialog.isAutoScale(TemperatureAxis));
    EXPECT_DOUBLE_EQ(dialog.minimumBox(TemperatureAxis)->value(), 20.0);
    typeInto(dialog.maximumBox(TemperatureAxis), 20.02);
    EXPECT_DOUBLE_EQ(dialog.maximumBox(TemperatureAxis)->value(), 20.05);
    EXPECT_DOUBLE_EQ(graphs.scales[TemperatureAxis].upper, 20.05);

    // Humidity boxes change nothing while their axis scales itself.
    const auto before = graphs.scales[HumidityAxis];
    typeInto(dialog.minimumBox(HumidityAxis), 30);
    typeInto(dialog.maximumBox(HumidityAxis), 31);
    EXPECT_EQ(graphs.scales[HumidityAxis].lower, before.lower);
    EXPECT_TRUE(graphs.scales[HumidityAxis].automatic);
}

TEST_F(ZoomDialogTest, AutoScaleOnNarrowDataLeavesTheAxis)
{
    graphs.scales[TemperatureAxis] = {19.97, 20.02, false};
    dialog.autoScaleYCheckBoxTempActivated(false);
    graphs.dataMin = 20.0;
    graphs.dataMax = 20.01;
    dialog.autoScaleYCheckBoxTempActivated(true);
    EXPECT_TRUE(dialog.isAutoScale(TemperatureAxis));
    EXPECT_FALSE(dialog.minimumBox(TemperatureAxis)->isEnabled());
    EXPECT_FALSE(graphs.scales[TemperatureAxis].automatic);
    graphs.dataMax = 25.0;
    dialog.autoScaleYCheckBoxTempActivated(true);
    EXPECT_TRUE(graphs.scales[TemperatureAxis].automatic);
}

TEST_F(ZoomDialogTest, MouseZoomMakesAllAxesManualAndZoomBackChecksThem)
{
    // The zoomer has applied the rectangle to the humidity plot; the temperature scale
    // lies wholly above the old box range.
    graphs.scales[TimeAxis] = {120, 480, false};
    graphs.scales[TemperatureAxis] = {150, 160, false};
    graphs.scales[HumidityAxis] = {41, 44, false};
    graphs.zoomIndex = 1;
    dialog.zoomerZoomed2(QRectF(QPointF(120, 44), QPointF(480, 41)));
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        EXPECT_FALSE(dialog.isAutoScale(axis)) << axis;
        EXPECT_TRUE(dialog.minimumBox(axis)->isEnabled()) << axis;
        EXPECT_EQ(dialog.minimumBox(axis)->value(), graphs.scales[axis].lower) << axis;
        EXPECT_EQ(dialog.maximumBox(axis)->value(), graphs.scales[axis].upper) << axis;
    }
    EXPECT_EQ(graphs.scales[TemperatureAxis].lower, 150.0);
    EXPECT_EQ(graphs.scales[TimeAxis].lower, 120.0);
    EXPECT_EQ(graphs.scales[TimeAxis].upper, 480.0);

    graphs.zoomIndex = 0;
    dialog.zoomerZoomed1(QRectF(0, 0, 100, 100));
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        EXPECT_TRUE(dialog.isAutoScale(axis)) << axis;
        EXPECT_FALSE(dialog.minimumBox(axis)->isEnabled()) << axis;
        EXPECT_TRUE(graphs.scales[axis].automatic) << axis;
    }
}

// What a box shows, in its smallest step (hundredths, whole seconds).
qint64 shownSteps(const QDoubleSpinBox *box)
{
    return qRound64(box->value() * (box->decimals() == 2 ? 100 : 1));
}

// Every hundredth typed into either value box against every minimum of a span: the
// typed value is taken when it leaves 0.05 to the other box, else the edited box gives
// way to exactly 0.05; the other box keeps its value; the axis shows the boxes.
TEST_F(ZoomDialogTest, ValueBoxesKeepTheirSmallestRangeForEveryHundredth)
{
    for (GraphAxis axis : {TemperatureAxis, HumidityAxis}) {
        QDoubleSpinBox *minBox = dialog.minimumBox(axis);
        QDoubleSpinBox *maxBox = dialog.maximumBox(axis);
        for (int lowerH = 1990; lowerH <= 2110; lowerH += 1) {
            for (int typedH = lowerH - 12; typedH <= lowerH + 12; ++typedH) {
                for (bool editMaximum : {true, false}) {
                    // The boxes show lowerH .. lowerH + 1 (as after unchecking auto-scale).
                    graphs.scales[axis] = {lowerH / 100.0, lowerH / 100.0 + 1.0, false};
                    dialog.checkBox(axis)->setChecked(true);
                    if (axis == TemperatureAxis)
                        dialog.autoScaleYCheckBoxTempActivated(false);
                    else
                        dialog.autoScaleYCheckBoxHumActivated(false);
                    ASSERT_EQ(shownSteps(minBox), lowerH);
                    ASSERT_EQ(shownSteps(maxBox), lowerH + 100);

                    qint64 expectedMin = lowerH, expectedMax = lowerH + 100;
                    if (editMaximum) {
                        typeInto(maxBox, typedH / 100.0);
                        expectedMax = qMax<qint64>(typedH, lowerH + 5);
                    } else {
                        // Against the maximum lowerH + 1: typed minima up to 5 below it.
                        const int typedMinH = typedH + 100;
                        typeInto(minBox, typedMinH / 100.0);
                        expectedMin = qMin<qint64>(typedMinH, lowerH + 95);
                    }
                    const auto trace = ::testing::Message() << axis << " lower " << lowerH << " typed " << typedH
                                                            << (editMaximum ? " as maximum" : " as minimum");
                    ASSERT_EQ(shownSteps(minBox), expectedMin) << trace;
                    ASSERT_EQ(shownSteps(maxBox), expectedMax) << trace;
                    ASSERT_EQ(graphs.scales[axis].lower, minBox->value()) << trace;
                    ASSERT_EQ(graphs.scales[axis].upper, maxBox->value()) << trace;
                    ASSERT_FALSE(graphs.scales[axis].automatic) << trace;
                }
            }
        }
    }
}

// The time boxes hold whole seconds and keep at least 1 s apart, also at their limits.
TEST_F(ZoomDialogTest, TimeBoxesKeepOneSecondAlsoAtTheirLimits)
{
    QDoubleSpinBox *minBox = dialog.minimumBox(TimeAxis);
    QDoubleSpinBox *maxBox = dialog.maximumBox(TimeAxis);
    graphs.scales[TimeAxis] = {100, 200, false};
    dialog.autoScaleXCheckBoxActivated(false);
    for (int typed = 180; typed <= 220; ++typed) {
        typeInto(minBox, typed);
        EXPECT_EQ(minBox->value(), qMin(typed, 199)) << typed;
        EXPECT_EQ(graphs.scales[TimeAxis].lower, minBox->value()) << typed;
        EXPECT_EQ(graphs.scales[TimeAxis].upper, 200.0) << typed;
        typeInto(minBox, 100);
    }
    // The largest minimum: the maximum box cannot go 1 s above it, so the minimum gives way.
    typeInto(maxBox, 2147480000);
    typeInto(minBox, 2147480000);
    EXPECT_EQ(minBox->value(), 2147479999.0);
    EXPECT_EQ(maxBox->value(), 2147480000.0);
    EXPECT_EQ(graphs.scales[TimeAxis].lower, 2147479999.0);
}

// A rubber-band zoom onto a band narrower than 0.05 (a flat curve) zooms in: the boxes
// take the band, widened to 0.05 above its bottom, and the axis shows the boxes.
TEST_F(ZoomDialogTest, RubberBandOntoAFlatBandZoomsIn)
{
    for (int bottomH = 1990; bottomH <= 2110; ++bottomH) {
        for (int heightH : {0, 1, 2, 3, 4, 5, 6, 37}) {
            graphs.scales[TimeAxis] = {10, 20, false};
            graphs.scales[TemperatureAxis] = {bottomH / 100.0, (bottomH + heightH) / 100.0, false};
            graphs.scales[HumidityAxis] = {44.99, 45.01, false};
            dialog.zoomerZoomed1(QRectF(QPointF(10, (bottomH + heightH) / 100.0), QPointF(20, bottomH / 100.0)));
            const auto trace = ::testing::Message() << bottomH << " + " << heightH;
            ASSERT_EQ(shownSteps(dialog.minimumBox(TemperatureAxis)), bottomH) << trace;
            ASSERT_EQ(shownSteps(dialog.maximumBox(TemperatureAxis)), bottomH + qMax(heightH, 5)) << trace;
            ASSERT_EQ(graphs.scales[TemperatureAxis].lower, dialog.minimumBox(TemperatureAxis)->value()) << trace;
            ASSERT_EQ(graphs.scales[TemperatureAxis].upper, dialog.maximumBox(TemperatureAxis)->value()) << trace;
            ASSERT_EQ(shownSteps(dialog.minimumBox(HumidityAxis)), 4499) << trace;
            ASSERT_EQ(shownSteps(dialog.maximumBox(HumidityAxis)), 4504) << trace;
            ASSERT_EQ(graphs.scales[HumidityAxis].upper, dialog.maximumBox(HumidityAxis)->value()) << trace;
        }
    }
}

} // namespace
