// The graphs unit on its own, without a main window: curves that read logged series in
// place, curves shown and hidden, titles, the grid and the narrow window of a value axis.
#include "views/EnvelopeCurve.h"
#include "views/Graphs.h"

#include "channels/ChannelDefaults.h"

#include <QVBoxLayout>
#include <QWidget>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>

#include <gtest/gtest.h>

namespace graphs_test {

// Checks a Graphs object through the Qwt plots, curves and legend it drives, with a bare widget
// and layout around it. The tests append samples to the fixture's LoggedData or flip entries of
// the flag arrays, then call setGraphDataAndReplot(), because a plain write to either sends no
// signal. Graphs reads the flags through two lambdas that capture the fixture. Results are taken
// from the Qwt objects themselves: curve bounds, the plot a curve is attached to, legend labels,
// grid items and axis scales.
class GraphsUnit : public ::testing::Test
{
protected:
    // Members are built in declaration order, so graphs, declared last, gets a live parent,
    // layout, data and flag arrays and is destroyed before them. While it is being built the flags
    // are still false; the body sets them to true only afterwards.
    GraphsUnit()
        : layout(new QVBoxLayout(&parent)),
          graphs(&parent, layout, &data, [this](SENSOR_CHANNEL ch) { return displayed[ch]; },
                 [this](SENSOR_CHANNEL ch) { return shown[ch]; }, Celsius)
    {
        for (bool &on : displayed)
            on = true;
        for (bool &on : shown)
            on = true;
    }

    // Appends one sample at x on every channel: temperatures t + ch, humidity h.
    void log(double x, double t, double h)
    {
        // The channel number is added to t so that the temperature curves differ: with t = 20,
        // CHANNEL_TEMPERATURE gets 21 and CHANNEL_EXT_TEMPERATURE_1 gets 23.
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            data.series[ch].append(QPointF(x, ch == CHANNEL_HUMIDITY ? h : t + ch));
        // One empty remark per sample keeps the remarks as long as the series.
        data.remarks.append(QString());
    }
    QwtLegendLabel *legendLabel(SENSOR_CHANNEL ch)
    {
        // The legend is keyed by the QVariant that itemToInfo() makes from the curve. The cast
        // gives null when there is no widget or one of another type, so assert on the result
        // before using it.
        return qobject_cast<QwtLegendLabel *>(
            graphs.legend()->legendWidget(graphs.temperaturePlot()->itemToInfo(graphs.curve(ch))));
    }
    // Reads the limits from the scale division the plot holds now, not from a requested scale.
    QwtInterval axis(QwtPlot *plot, int axisId) { return plot->axisScaleDiv(axisId).interval(); }

    QWidget parent;
    QVBoxLayout *layout;
    LoggedData data;
    bool displayed[CHANNEL_TABLE_SIZE] = {};
    bool shown[CHANNEL_TABLE_SIZE] = {};
    Graphs graphs;
};

TEST_F(GraphsUnit, ThePlotsGoIntoTheLayoutTemperatureAboveHumidity)
{
    ASSERT_NE(graphs.temperaturePlot(), nullptr);
    ASSERT_NE(graphs.humidityPlot(), nullptr);
    EXPECT_EQ(layout->indexOf(graphs.temperaturePlot()), 0);
    EXPECT_EQ(layout->indexOf(graphs.humidityPlot()), 1);
    EXPECT_EQ(graphs.temperaturePlot()->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Temperature [\u00b0C]"));
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        EXPECT_EQ(graphs.curve(ch)->plot(), graphs.temperaturePlot()) << ch;
    EXPECT_EQ(graphs.curve(CHANNEL_HUMIDITY)->plot(), graphs.humidityPlot());
    EXPECT_EQ(graphs.zoomDialog()->parent(), &parent);
}

TEST_F(GraphsUnit, CurvesTakeInNewSamplesAndSeriesRewrittenInPlace)
{
    for (int i = 0; i < 4; ++i)
        log(i, 20.0 + i, 40.0);
    graphs.setGraphDataAndReplot();
    EXPECT_EQ(graphs.curve(CHANNEL_TEMPERATURE)->dataSize(), 4u);
    // The rectangle is x, y, width, height: x runs from 0 to 3 and y from 20 + 1 to 23 + 1, so its
    // top is the smallest value.
    EXPECT_EQ(graphs.curve(CHANNEL_TEMPERATURE)->boundingRect(), QRectF(0, 21.0, 3, 3.0));

    // New samples are taken in as they come.
    log(4, 30.0, 40.0);
    graphs.setGraphDataAndReplot();
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_1)->dataSize(), 5u);
    // This channel adds 3: the first sample gives 23 and the new one 33, hence the height of 10.
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_1)->boundingRect(), QRectF(0, 23.0, 4, 10.0));

    // Every sample rewritten (a unit change): the curve takes them in whole.
    for (QPointF &p : data.series[CHANNEL_TEMPERATURE])
        p.setY(p.y() * 1.8 + 32.0);
    graphs.setGraphDataAndReplot();
    EXPECT_NEAR(graphs.curve(CHANNEL_TEMPERATURE)->boundingRect().top(), 21.0 * 1.8 + 32.0, 1e-9);
    EXPECT_NEAR(graphs.curve(CHANNEL_TEMPERATURE)->boundingRect().bottom(), 31.0 * 1.8 + 32.0, 1e-9);

    // A sample before the last rewritten alone needs the rebuild.
    data.series[CHANNEL_HUMIDITY][1].setY(10.0);
    graphs.rebuildCurveData();
    graphs.setGraphDataAndReplot();
    // The values are 40 except for the 10 at x = 1, so y starts at 10 and spans 30.
    EXPECT_EQ(graphs.curve(CHANNEL_HUMIDITY)->boundingRect(), QRectF(0, 10.0, 4, 30.0));

    // Data replaced by fewer samples.
    data.clear();
    log(0, 5.0, 60.0);
    graphs.setGraphDataAndReplot();
    EXPECT_EQ(graphs.curve(CHANNEL_HUMIDITY)->dataSize(), 1u);
}

TEST_F(GraphsUnit, ACurveNotShownIsDetachedAndComesBackCheckedInTheLegend)
{
    log(0, 20.0, 40.0);
    shown[CHANNEL_EXT_TEMPERATURE_1] = false;
    // The flag is only an array entry; the curve is expected to leave its plot during this call.
    graphs.setGraphDataAndReplot();
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_1)->plot(), nullptr);
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_2)->plot(), graphs.temperaturePlot());

    shown[CHANNEL_EXT_TEMPERATURE_1] = true;
    graphs.setGraphDataAndReplot();
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_1)->plot(), graphs.temperaturePlot());
    ASSERT_NE(legendLabel(CHANNEL_EXT_TEMPERATURE_1), nullptr);
    EXPECT_TRUE(legendLabel(CHANNEL_EXT_TEMPERATURE_1)->isChecked());
}

TEST_F(GraphsUnit, TitlesOfTheExternalCurvesAndTheAxes)
{
    graphs.setExternalCurveTitles(QStringLiteral("Garden"), QString());
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_1)->title().text(), QStringLiteral("Garden"));
    // An empty title is kept as given, with no default name put in its place.
    EXPECT_EQ(graphs.curve(CHANNEL_EXT_TEMPERATURE_2)->title().text(), QString());
    graphs.setPlotAxisTitles(QStringLiteral("Temperature [K]"), QStringLiteral("rel. Humidity [%]"));
    EXPECT_EQ(graphs.temperaturePlot()->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Temperature [K]"));
    EXPECT_EQ(graphs.humidityPlot()->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("rel. Humidity [%]"));
}

TEST_F(GraphsUnit, TheGridTogglesOnBothPlots)
{
    // One visible grid item is enough for true; a plot without any grid item gives false, just
    // like a hidden grid.
    auto gridShown = [](QwtPlot *plot) {
        for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotGrid)) {
            if (item->isVisible())
                return true;
        }
        return false;
    };
    EXPECT_FALSE(graphs.gridHidden());
    EXPECT_TRUE(gridShown(graphs.temperaturePlot()));
    // The return value is the new hidden state, so true means the grids have just disappeared.
    EXPECT_TRUE(graphs.toggleGrid());
    EXPECT_FALSE(gridShown(graphs.temperaturePlot()));
    EXPECT_FALSE(gridShown(graphs.humidityPlot()));
    EXPECT_FALSE(graphs.toggleGrid());
    EXPECT_TRUE(gridShown(graphs.humidityPlot()));
}

TEST_F(GraphsUnit, AValueAxisNarrowsOntoFlatDataAndGoesBackToTheRequestedAutoScale)
{
    log(0, 20.0, 45.0);
    log(1, 20.0, 45.0);
    graphs.setGraphDataAndReplot();
    graphs.takeAutoScaleRequests();
    // The later return to auto-scale depends on this request being on, so the test stops here if
    // it is not.
    ASSERT_TRUE(graphs.isZoomAutoScale(HumidityAxis));

    // Flat data: a window of a few hundredths around them; the axis no longer scales
    // itself, the zoom dialog keeps the user's choice.
    graphs.applyNarrowAxisWindow(HumidityAxis, 45.0, 45.0);
    // Around 45.0 the window reaches 0.03 down and 0.02 up: it is 0.05 wide and not centred on the
    // value.
    EXPECT_NEAR(axis(graphs.humidityPlot(), QwtPlot::yLeft).minValue(), 44.97, 1e-9);
    EXPECT_NEAR(axis(graphs.humidityPlot(), QwtPlot::yLeft).maxValue(), 45.02, 1e-9);
    EXPECT_FALSE(graphs.humidityPlot()->axisAutoScale(QwtPlot::yLeft));
    EXPECT_TRUE(graphs.isZoomAutoScale(HumidityAxis));

    // Data that span enough: the requested auto-scale comes back.
    graphs.applyNarrowAxisWindow(HumidityAxis, 30.0, 60.0);
    EXPECT_TRUE(graphs.isZoomAutoScale(HumidityAxis));
    // The dialog's flag stayed on throughout, so only the plot's own flag can show that scaling
    // was restored.
    EXPECT_TRUE(graphs.humidityPlot()->axisAutoScale(QwtPlot::yLeft));

    // The time axis is never narrowed.
    const QwtInterval before = axis(graphs.temperaturePlot(), QwtPlot::xBottom);
    // Equal limits narrowed the humidity axis above, so here only the choice of axis can keep the
    // interval unchanged.
    graphs.applyNarrowAxisWindow(TimeAxis, 0.5, 0.5);
    EXPECT_EQ(axis(graphs.temperaturePlot(), QwtPlot::xBottom), before);
}

} // namespace graphs_test
