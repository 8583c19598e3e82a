// The graphs, the zoom dialog and the value table after Load Data: the time axis of the
// channels a file holds, the table after a new time format, the grid action, and legend
// entries of curves the file leaves out.
#include "WindowFixture.h"
#include "../files/datafile_fixture.h"

#include "views/TimeAxisFormat.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_grid.h>

#include <gtest/gtest.h>

using namespace datafile_fixture;

namespace {

class GraphFileWindow : public ::testing::Test
{
protected:
    GraphFileWindow() { f.clock().setDateTime(now()); }

    void startWindow()
    {
        f.start();
        f.access().guiSettings().dataPath = dir.path();
    }

    // A data file of count samples every interval s from 0 on, holding only the given
    // channels (the others are not measured), in the time format timeMode.
    QString writeFile(const char *name, int count, int interval, QList<SENSOR_CHANNEL> channels, int timeMode)
    {
        DataFileFormat::SettingsBlock b = block();
        b.guiRevision = VelmoraGUI::readApplicationVersion();
        b.thermistor[1] = DataFileFormat::ThermistorSettings();
        b.loggingControl = LoggingManual;
        b.measurementInterval = interval;
        b.averaging = false;
        b.timeAxisScale = timeMode;
        LoggedData d = samples(count, interval, true);
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            const bool inFile = channels.contains(static_cast<SENSOR_CHANNEL>(ch));
            b.channel[ch].measured = b.channel[ch].displayed = inFile;
            if (!inFile) {
                for (QPointF &p : d.series[ch])
                    p.setY(ABSOLUTE_ZERO_CELSIUS);
            }
        }
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dataFile(b, d));
        return path;
    }

    // Load Data from the File menu, the file name answered in the dialog.
    void load(const QString &path)
    {
        f.prompt().clear();
        f.prompt().answerFile(path);
        ASSERT_TRUE(f.ui().actionLoad_Data->isEnabled());
        f.ui().actionLoad_Data->trigger();
        ASSERT_EQ(f.prompt().titles(), QStringList());
        ASSERT_TRUE(f.access().fileDataShown());
    }

    QwtLegendLabel *legendLabel(SENSOR_CHANNEL ch)
    {
        return qobject_cast<QwtLegendLabel *>(
            f.access().graphs().legend()->legendWidget(f.access().graphs().temperaturePlot()->itemToInfo(f.access().graphs().curve(ch))));
    }

    static QwtInterval timeAxis(QwtPlot *plot) { return plot->axisScaleDiv(QwtPlot::xBottom).interval(); }

    WindowFixture f;
    QTemporaryDir dir;
};

// Humidity alone, 0 … 3700 s, as an elapsed clock: the labels count the hours, and
// switching the time axis to manual keeps the humidity plot's range.
TEST_F(GraphFileWindow, HumidityAloneGetsClockLabelsWithHoursAndKeepsItsTimeRange)
{
    startWindow();
    load(writeFile("humidity.txt", 38, 100, {CHANNEL_HUMIDITY}, TimeAsClock));
    ASSERT_EQ(f.ui().timeScaleChoice->currentIndex(), TimeAsClock);
    QwtPlot *humidity = f.access().graphs().humidityPlot();
    const QwtInterval shown = timeAxis(humidity);
    ASSERT_GE(shown.maxValue(), 3700.0);
    EXPECT_EQ(f.access().graphs().timeScaleDraw(2)->label(3700).text(), QStringLiteral("1:01:40"));
    EXPECT_EQ(f.access().graphs().timeScaleDraw(2)->label(125).text(), QStringLiteral("0:02:05"));

    // "Auto Scale Time Axis" unchecked: the boxes take the time range the plot shows,
    // and the plot keeps it.
    ZoomDialog *zoom = f.access().graphs().zoomDialog();
    QCheckBox *autoTime = zoom->checkBox(TimeAxis);
    ASSERT_TRUE(autoTime->isChecked());
    autoTime->click();
    EXPECT_FALSE(autoTime->isChecked());
    EXPECT_EQ(zoom->minimumBox(TimeAxis)->value(), qRound(shown.minValue()));
    EXPECT_EQ(zoom->maximumBox(TimeAxis)->value(), qRound(shown.maxValue()));
    EXPECT_EQ(timeAxis(humidity).minValue(), zoom->minimumBox(TimeAxis)->value());
    EXPECT_EQ(timeAxis(humidity).maxValue(), zoom->maximumBox(TimeAxis)->value());
}

// The time format the user picks after a load rebuilds the table with every sample.
TEST_F(GraphFileWindow, TableShowsTheLoadedSamplesInEveryTimeFormat)
{
    startWindow();
    load(writeFile("all.txt", 12, 30, {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1},
                   TimeInSeconds));
    const ValueTableModel *before = f.access().valueTable()->model();
    ASSERT_EQ(before->rowCount(), 12);
    const QString temperature = before->index(11, 1).data().toString();
    const QStringList times[] = {
        {QStringLiteral("0"), QStringLiteral("330")},
        {QStringLiteral("0d  00:00:00"), QStringLiteral("0d  00:05:30")},
        {QStringLiteral("2018-03-07  13:59:01"), QStringLiteral("2018-03-07  14:04:31")},
    };
    for (int mode : {TimeAsClock, TimeAsTimestamp, TimeInSeconds, TimeAsTimestamp, TimeAsClock}) {
        f.ui().timeScaleChoice->setCurrentIndex(mode);
        const ValueTableModel *model = f.access().valueTable()->model();
        ASSERT_EQ(model->rowCount(), 12) << mode;
        EXPECT_EQ(model->index(0, 0).data().toString(), times[mode][0]) << mode;
        EXPECT_EQ(model->index(11, 0).data().toString(), times[mode][1]) << mode;
        EXPECT_EQ(model->index(11, 1).data().toString(), temperature) << mode;
        EXPECT_EQ(model->index(11, 4).data().toString(), QStringLiteral("--.--")) << mode;
    }
}

// The grid action names what it will do next, before and after a load.
TEST_F(GraphFileWindow, GridActionNamesTheNextStepAfterALoad)
{
    startWindow();
    QAction *grid = f.ui().actionGrid;
    // Grids shown, and the action offers to hide them; or the other way round.
    auto expectGrids = [&](bool shown) {
        EXPECT_EQ(f.access().graphs().temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size(), shown ? 1 : 0);
        EXPECT_EQ(f.access().graphs().humidityPlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size(), shown ? 1 : 0);
        EXPECT_EQ(grid->text(), shown ? QStringLiteral("Hide Grid") : QStringLiteral("Show Grid"));
    };
    const QString path = writeFile("grid.txt", 5, 10, {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY}, TimeInSeconds);
    load(path);
    expectGrids(true);
    grid->trigger();
    expectGrids(false);
    load(path);
    expectGrids(false);
    grid->trigger();
    expectGrids(true);
}

// A curve hidden through its legend entry, left out by a loaded file and attached again
// by live logging: the new entry shows the curve as it is drawn, and a click shows it.
TEST_F(GraphFileWindow, LegendEntryOfACurveAttachedAgainShowsWhetherItIsDrawn)
{
    f.open(SimProbeBuilder::revisionB("GF001").constant(1, 21.0).constant(2, 40.0).constant(3, 15.0).constant(4, 16.0));
    f.access().guiSettings().dataPath = dir.path();
    EnvelopeCurve *th1 = f.access().graphs().curve(CHANNEL_EXT_TEMPERATURE_1);
    QwtLegendLabel *label = legendLabel(CHANNEL_EXT_TEMPERATURE_1);
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_FALSE(th1->isVisible());

    load(writeFile("no-th1.txt", 5, 10, {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY}, TimeInSeconds));
    EXPECT_EQ(th1->plot(), nullptr);

    f.startLogging();
    f.tick(3);
    ASSERT_FALSE(f.access().fileDataShown());
    ASSERT_EQ(th1->plot(), f.access().graphs().temperaturePlot());
    label = legendLabel(CHANNEL_EXT_TEMPERATURE_1);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(th1->isVisible());
    EXPECT_FALSE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:0 lightGray")));
    // The other entries are checked and drawn.
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_2}) {
        ASSERT_NE(legendLabel(ch), nullptr) << ch;
        EXPECT_TRUE(legendLabel(ch)->isChecked()) << ch;
        EXPECT_TRUE(f.access().graphs().curve(ch)->isVisible()) << ch;
    }

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(th1->isVisible());
    EXPECT_TRUE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:1 gray")));
}

} // namespace
