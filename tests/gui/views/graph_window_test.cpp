// The graphs, the zoom dialog and the value table in the main window, fed by logging
// from a simulated probe on the manual clock.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "channels/SetupPanel.h"
#include "views/QwtTimeScaleDraw.h"
#include "views/TimeAxisFormat.h"
#include "views/ZoomDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTest>
#include <QTimer>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_zoomer.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GraphWindow : public ::testing::Test
{
protected:
    // A window reading probe G0001 (TH2 without a sensor, neither measured nor shown),
    // logging from 23:30 on 2 March 2015.
    GraphWindow()
    {
        f.open(SimProbeBuilder::revisionB("G0001")
                   .constant(1, 20.0)
                   .constant(2, 45.0)
                   .values(3, {10.0, 12.0, 30.0, 11.0, 13.0, 9.0}, true)
                   .absent(4));
        window = &f.window();
        f.clock().setDateTime(QDateTime(QDate(2015, 3, 2), QTime(23, 30, 0)));
        // The curves as the plots hold them while all are shown: the temperature plot's
        // in channel order (1, 3, 4), the humidity plot's one.
        const QwtPlotItemList temperatureCurves = f.temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotCurve);
        const QwtPlotItemList humidityCurves = f.humidityPlot()->itemList(QwtPlotItem::Rtti_PlotCurve);
        EXPECT_EQ(temperatureCurves.size(), 3);
        EXPECT_EQ(humidityCurves.size(), 1);
        const SENSOR_CHANNEL order[] = {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2};
        for (int i = 0; i < 3 && i < temperatureCurves.size(); ++i)
            curves[order[i]] = static_cast<QwtPlotCurve *>(temperatureCurves.at(i));
        if (!humidityCurves.isEmpty())
            curves[CHANNEL_HUMIDITY] = static_cast<QwtPlotCurve *>(humidityCurves.first());
        SetupPanelInput::setMeasured(*window->setupPanel(), CHANNEL_EXT_TEMPERATURE_2, false);
        window->setupPanel()->setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_2, false);
        window->setSensDisplayedChecked_4(false);
    }

    // Starts logging without averaging (a first sample at once) and takes samples - 1 more.
    void logSamples(int samples)
    {
        f.configure(1, false);
        f.startLogging();
        f.tick(samples - 1);
    }

    QwtPlotCurve *curve(SENSOR_CHANNEL ch) { return curves[ch]; }
    ZoomDialog *zoomDialog() { return window->findChild<ZoomDialog *>(QString(), Qt::FindDirectChildrenOnly); }
    QwtPlotZoomer *zoomer(QwtPlot *plot) { return plot->canvas()->findChild<QwtPlotZoomer *>(); }
    QAbstractItemModel *tableModel() { return window->form().treeView_Table->model(); }

    QwtLegendLabel *legendLabel(SENSOR_CHANNEL ch)
    {
        auto *legend = qobject_cast<QwtLegend *>(f.temperaturePlot()->legend());
        if (!legend)
            return nullptr;
        return qobject_cast<QwtLegendLabel *>(legend->legendWidget(f.temperaturePlot()->itemToInfo(curve(ch))));
    }

    double axisLower(int plot, int axis)
    {
        QwtPlot *p = plot == 1 ? f.temperaturePlot() : f.humidityPlot();
        return p->axisScaleDiv(axis).lowerBound();
    }
    double axisUpper(int plot, int axis)
    {
        QwtPlot *p = plot == 1 ? f.temperaturePlot() : f.humidityPlot();
        return p->axisScaleDiv(axis).upperBound();
    }

    WindowFixture f;
    VelmoraGUI *window = nullptr;
    QwtPlotCurve *curves[CHANNEL_TABLE_SIZE] = {};
};

TEST_F(GraphWindow, BuiltOnTheGraphTabWithTitlesPensAndTheTable)
{
    Ui::VelmoraGUIClass &ui = window->form();
    QwtPlot *temperature = f.temperaturePlot();
    QwtPlot *humidity = f.humidityPlot();
    ASSERT_TRUE(temperature && humidity);
    EXPECT_EQ(ui.verticalLayout_tabGraph->indexOf(temperature), 0);
    EXPECT_EQ(ui.verticalLayout_tabGraph->indexOf(humidity), 1);
    EXPECT_EQ(temperature->minimumSize(), QSize(400, 200));
    EXPECT_EQ(temperature->canvasBackground().color(), QColor(212, 208, 200));
    EXPECT_NE(dynamic_cast<QwtTimeScaleDraw *>(temperature->axisScaleDraw(QwtPlot::xBottom)), nullptr);
    EXPECT_NE(dynamic_cast<QwtTimeScaleDraw *>(humidity->axisScaleDraw(QwtPlot::xBottom)), nullptr);
    EXPECT_EQ(temperature->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Temperature [\u00b0C]"));
    EXPECT_EQ(humidity->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("rel. Humidity [%]"));
    EXPECT_EQ(humidity->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time [s]"));
    EXPECT_TRUE(humidity->axisTitle(QwtPlot::xBottom).font().bold());
    EXPECT_EQ(curve(CHANNEL_TEMPERATURE)->title().text(), QStringLiteral("Temperature"));
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->title().text(), QStringLiteral("TH1"));
    EXPECT_EQ(curve(CHANNEL_HUMIDITY)->title().text(), QStringLiteral("Curve 1"));
    const QColor colours[] = {QColor(), Qt::blue, Qt::black, Qt::darkGreen, Qt::red};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_EQ(curve(ch)->pen().color(), colours[ch]) << ch;
        EXPECT_EQ(curve(ch)->pen().width(), 2) << ch;
    }
    // The zoom dialog and the table exist from construction.
    ASSERT_NE(zoomDialog(), nullptr);
    EXPECT_EQ(zoomDialog()->parent(), window);
    ASSERT_NE(tableModel(), nullptr);
}

TEST_F(GraphWindow, LoggedSamplesReachCurvesTableAndNarrowWindows)
{
    logSamples(6);
    EXPECT_EQ(window->getVecLength(), 6);
    EXPECT_EQ(curve(CHANNEL_TEMPERATURE)->dataSize(), 6u);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->boundingRect(), QRectF(0, 9.0, 5, 21.0));
    // Constant humidity of 45.0: the narrow window; the temperature axis spans TH1's data.
    EXPECT_NEAR(axisLower(2, QwtPlot::yLeft), 44.97, 1e-9);
    EXPECT_NEAR(axisUpper(2, QwtPlot::yLeft), 45.02, 1e-9);
    EXPECT_LE(axisLower(1, QwtPlot::yLeft), 9.0);
    EXPECT_GE(axisUpper(1, QwtPlot::yLeft), 30.0);

    QAbstractItemModel *model = tableModel();
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(model->index(2, 3).data().toString(), QStringLiteral("30.00"));
    EXPECT_EQ(model->index(2, 4).data().toString(), QStringLiteral("--.--"));

    // Only TH1 hidden and shown again: its legend entry is styled and checked again.
    window->setSensDisplayedChecked_3(false);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->plot(), nullptr);
    window->setSensDisplayedChecked_3(true);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->plot(), f.temperaturePlot());
    ASSERT_NE(legendLabel(CHANNEL_EXT_TEMPERATURE_1), nullptr);
    EXPECT_TRUE(legendLabel(CHANNEL_EXT_TEMPERATURE_1)->isChecked());

    // A new offset rewrites the series in place: the curve's bounds and the table follow
    // at once.
    window->setSensOffsetChanged_3(1.0);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->boundingRect(), QRectF(0, 10.0, 5, 21.0));
    ASSERT_EQ(tableModel()->rowCount(), 6);
    EXPECT_EQ(tableModel()->index(2, 3).data().toString(), QStringLiteral("31.00"));
}

TEST_F(GraphWindow, NarrowWindowOnTheTemperatureAxisAndBackToAutoScale)
{
    logSamples(3);
    ASSERT_TRUE(zoomDialog()->isAutoScale(TemperatureAxis));
    window->setAutoScaleRequest(TemperatureAxis, true);
    f.access().graphs().applyNarrowAxisWindow(TemperatureAxis, 20.0, 20.0);
    EXPECT_NEAR(axisLower(1, QwtPlot::yLeft), 19.97, 1e-9);
    EXPECT_NEAR(axisUpper(1, QwtPlot::yLeft), 20.02, 1e-9);
    EXPECT_FALSE(f.access().graphs().temperatureNarrowPending());
    EXPECT_FALSE(f.temperaturePlot()->axisAutoScale(QwtPlot::yLeft));
    // Wider data: the requested auto-scale comes back, box checked and value boxes off.
    f.access().graphs().applyNarrowAxisWindow(TemperatureAxis, 10.0, 30.0);
    EXPECT_TRUE(f.temperaturePlot()->axisAutoScale(QwtPlot::yLeft));
    EXPECT_TRUE(zoomDialog()->isAutoScale(TemperatureAxis));
    EXPECT_FALSE(zoomDialog()->minimumBox(TemperatureAxis)->isEnabled());
}

TEST_F(GraphWindow, RubberBandZoomMakesAllAxesManualAndZoomingBackChecksThem)
{
    logSamples(6);
    ZoomDialog *dialog = zoomDialog();
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis})
        ASSERT_TRUE(dialog->isAutoScale(axis)) << axis;

    const QRectF rect(QPointF(1.0, 44.99), QPointF(3.0, 45.01));
    zoomer(f.humidityPlot())->zoom(rect);
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        EXPECT_FALSE(dialog->isAutoScale(axis)) << axis;
        EXPECT_TRUE(dialog->minimumBox(axis)->isEnabled()) << axis;
    }
    // Both plots show the zoomed time window; the boxes show the current scales.
    EXPECT_DOUBLE_EQ(axisLower(1, QwtPlot::xBottom), 1.0);
    EXPECT_DOUBLE_EQ(axisUpper(1, QwtPlot::xBottom), 3.0);
    EXPECT_DOUBLE_EQ(axisLower(2, QwtPlot::xBottom), 1.0);
    EXPECT_DOUBLE_EQ(axisUpper(2, QwtPlot::xBottom), 3.0);
    EXPECT_DOUBLE_EQ(dialog->minimumBox(TimeAxis)->value(), 1.0);
    EXPECT_NEAR(dialog->minimumBox(HumidityAxis)->value(), axisLower(2, QwtPlot::yLeft), 0.005);
    EXPECT_NEAR(dialog->maximumBox(TemperatureAxis)->value(), axisUpper(1, QwtPlot::yLeft), 0.005);

    // Right button with Control goes back to the zoom base.
    zoomer(f.humidityPlot())->zoom(0);
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        EXPECT_TRUE(dialog->isAutoScale(axis)) << axis;
        EXPECT_FALSE(dialog->maximumBox(axis)->isEnabled()) << axis;
    }
    EXPECT_TRUE(f.temperaturePlot()->axisAutoScale(QwtPlot::xBottom));
}

// A rubber band onto the flat temperature curve, narrower than the smallest manual range
// or just as wide, zooms in: the axis shows what the boxes hold, at least 0.05 wide,
// from the band's bottom on.
TEST_F(GraphWindow, RubberBandOntoAFlatBandZoomsIn)
{
    logSamples(6);
    ZoomDialog *dialog = zoomDialog();
    QDoubleSpinBox *minBox = dialog->minimumBox(TemperatureAxis);
    QDoubleSpinBox *maxBox = dialog->maximumBox(TemperatureAxis);
    for (int bottom = 1995; bottom <= 2010; ++bottom) {
        for (int height = 1; height <= 6; ++height) {
            const QRectF band(QPointF(1.0, bottom / 100.0), QPointF(3.0, (bottom + height) / 100.0));
            zoomer(f.temperaturePlot())->zoom(band);
            const auto trace = ::testing::Message() << bottom << " + " << height;
            ASSERT_FALSE(dialog->isAutoScale(TemperatureAxis)) << trace;
            EXPECT_EQ(qRound(minBox->value() * 100), bottom) << trace;
            EXPECT_EQ(qRound(maxBox->value() * 100), bottom + qMax(height, 5)) << trace;
            EXPECT_EQ(axisLower(1, QwtPlot::yLeft), minBox->value()) << trace;
            EXPECT_EQ(axisUpper(1, QwtPlot::yLeft), maxBox->value()) << trace;
            // Back to the base for the next band.
            zoomer(f.temperaturePlot())->zoom(0);
            ASSERT_TRUE(dialog->isAutoScale(TemperatureAxis)) << trace;
        }
    }
}

// Every temperature curve hidden through the legend: the temperature plot has nothing
// to scale its time axis to, and the time range is the humidity plot's.
TEST_F(GraphWindow, TimeRangeOfTheHumidityPlotWhenEveryTemperatureCurveIsHidden)
{
    logSamples(4);
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1})
        QTest::mouseClick(legendLabel(ch), Qt::LeftButton);
    f.tick(30);
    const double shownUpper = axisUpper(2, QwtPlot::xBottom);
    ASSERT_GE(shownUpper, 33.0);
    double lower = 0.0, upper = 0.0;
    window->getAxisScale(TimeAxis, lower, upper);
    EXPECT_EQ(lower, axisLower(2, QwtPlot::xBottom));
    EXPECT_EQ(upper, shownUpper);
    // Unchecking "Auto Scale Time Axis" keeps the range the humidity plot shows.
    zoomDialog()->checkBox(TimeAxis)->click();
    EXPECT_EQ(zoomDialog()->maximumBox(TimeAxis)->value(), qRound(shownUpper));
    EXPECT_EQ(axisUpper(2, QwtPlot::xBottom), qRound(shownUpper));
}

TEST_F(GraphWindow, LegendToggleAndHoverEmphasis)
{
    logSamples(3);
    QwtLegendLabel *label = legendLabel(CHANNEL_EXT_TEMPERATURE_1);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:1 gray")));

    // A click on the entry hides the curve and greys the entry; another shows it again.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(curve(CHANNEL_EXT_TEMPERATURE_1)->isVisible());
    EXPECT_FALSE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:0 lightGray")));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(curve(CHANNEL_EXT_TEMPERATURE_1)->isVisible());
    EXPECT_TRUE(label->isChecked());

    // Hidden through the legend, then its displayed box off and on: the new entry shows
    // the curve hidden, and a click shows it again.
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1}) {
        QTest::mouseClick(legendLabel(ch), Qt::LeftButton);
        ASSERT_FALSE(curve(ch)->isVisible()) << ch;
        for (bool displayed : {false, true}) {
            window->setupPanel()->setDisplayedChecked(ch, displayed);
            if (ch == CHANNEL_TEMPERATURE)
                window->setSensDisplayedChecked_1(displayed);
            else
                window->setSensDisplayedChecked_3(displayed);
        }
        ASSERT_EQ(curve(ch)->plot(), f.temperaturePlot()) << ch;
        QwtLegendLabel *again = legendLabel(ch);
        ASSERT_NE(again, nullptr) << ch;
        EXPECT_FALSE(curve(ch)->isVisible()) << ch;
        EXPECT_FALSE(again->isChecked()) << ch;
        EXPECT_TRUE(again->styleSheet().contains(QStringLiteral("stop:0 lightGray"))) << ch;
        QTest::mouseClick(again, Qt::LeftButton);
        EXPECT_TRUE(curve(ch)->isVisible()) << ch;
        EXPECT_TRUE(again->isChecked()) << ch;
    }
    label = legendLabel(CHANNEL_EXT_TEMPERATURE_1);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(label, &enter);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->pen().width(), 4);
    EXPECT_EQ(curve(CHANNEL_TEMPERATURE)->pen().width(), 2);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->pen().color(), QColor(Qt::darkGreen));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label, &leave);
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2})
        EXPECT_EQ(curve(ch)->pen().width(), 2) << ch;

    // An entry whose text another curve's title contains emphasises the first such curve.
    window->setupPanel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Temp"));
    window->identifierExtTempNameChanged_1();
    EXPECT_EQ(label->text().text(), QStringLiteral("Temp"));
    QCoreApplication::sendEvent(label, &enter);
    EXPECT_EQ(curve(CHANNEL_TEMPERATURE)->pen().width(), 4);
    EXPECT_EQ(curve(CHANNEL_EXT_TEMPERATURE_1)->pen().width(), 2);
}

TEST_F(GraphWindow, GridActionNamesTheNextStepAndTabsShowTheGraphActions)
{
    Ui::VelmoraGUIClass &ui = window->form();
    EXPECT_EQ(ui.actionGrid->text(), QStringLiteral("Hide Grid"));
    auto grids = [&] { return f.temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size()
                              + f.humidityPlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size(); };
    EXPECT_EQ(grids(), 2);
    ui.actionGrid->trigger();
    EXPECT_EQ(ui.actionGrid->text(), QStringLiteral("Show Grid"));
    EXPECT_EQ(grids(), 0);
    ui.actionGrid->trigger();
    EXPECT_EQ(ui.actionGrid->text(), QStringLiteral("Hide Grid"));
    EXPECT_EQ(grids(), 2);

    ui.DisplayArea->setCurrentIndex(2);
    EXPECT_TRUE(ui.actionZoom_Home->isVisible());
    EXPECT_FALSE(ui.lcdNumber_1->isVisibleTo(ui.tab_measurement));
    ui.DisplayArea->setCurrentIndex(1);
    EXPECT_FALSE(ui.actionZoom_Panel->isVisible());
    EXPECT_FALSE(ui.actionGrid->isVisible());
}

TEST_F(GraphWindow, NoDisplayedChannelGivesTheDefaultRange)
{
    logSamples(3);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        window->setupPanel()->setDisplayedChecked(ch, false);
    for (GraphAxis axis : {TimeAxis, TemperatureAxis, HumidityAxis}) {
        double lo = -1, hi = -1;
        f.access().graphs().getCurveDataRange(axis, lo, hi);
        EXPECT_EQ(lo, 0.0) << axis;
        EXPECT_EQ(hi, 100.0) << axis;
    }
}

TEST_F(GraphWindow, TimestampAxisAcrossMidnightCarriesTheDate)
{
    logSamples(2);
    // The measurement started at 23:30 on 2 March; it is now the next day.
    f.clock().setDateTime(QDateTime(QDate(2015, 3, 3), QTime(0, 30, 0)));
    window->form().timeScaleChoice->setCurrentIndex(TimeAsTimestamp);
    EXPECT_EQ(window->setTimeFormat(), 21);
    const QDateTime start = window->session().startTime();
    EXPECT_EQ(start.date(), QDate(2015, 3, 2));
    EXPECT_EQ(f.temperaturePlot()->axisScaleDraw(QwtPlot::xBottom)->label(3600).text(),
              start.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_EQ(f.temperaturePlot()->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time [YYYY-MM-DD hh:mm:ss]"));
    window->form().timeScaleChoice->setCurrentIndex(TimeAsClock);
    EXPECT_EQ(window->setTimeFormat(), 12);
    EXPECT_EQ(f.humidityPlot()->axisScaleDraw(QwtPlot::xBottom)->label(125).text(), QStringLiteral("2:05"));
    // The table shows the new format after the change rebuilt it.
    EXPECT_EQ(tableModel()->index(1, 0).data().toString(), QStringLiteral("0d  00:00:01"));
}

} // namespace
