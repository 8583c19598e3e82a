// The graphs, the zoom dialog and the value table after Load Data: the time axis of the
// channels a file holds, the table after a new time format, the grid action, and legend
// entries of curves the file leaves out.
#include "WindowFixture.h"
#include "../files/datafile_fixture.h"

#include "views/TimeAxisFormat.h"
#include "views/ZoomDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_draw.h>

#include <gtest/gtest.h>

using namespace datafile_fixture;

namespace {

class GraphFileWindow : public ::testing::Test
{
protected:
    // The data folder is the temporary directory.
    GraphFileWindow()
    {
        f.clock().setDateTime(now());
        GuiSettings s;
        s.dataPath = dir.path();
        f.store(s);
    }

    void startWindow() { f.start(); }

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
        // The status bar names the file shown.
        ASSERT_TRUE(f.fileStatusField()->text().startsWith(path));
    }

    // The curve of the temperature plot with this title (the channel's name).
    QwtPlotItem *curve(const QString &title)
    {
        for (QwtPlotItem *item : f.temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == title)
                return item;
        }
        return nullptr;
    }

    // The legend entry of a curve on the temperature plot.
    QwtLegendLabel *legendLabel(QwtPlotItem *curve)
    {
        auto *legend = qobject_cast<QwtLegend *>(f.temperaturePlot()->legend());
        if (!legend || !curve)
            return nullptr;
        return qobject_cast<QwtLegendLabel *>(legend->legendWidget(f.temperaturePlot()->itemToInfo(curve)));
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
    QwtPlot *humidity = f.humidityPlot();
    const QwtInterval shown = timeAxis(humidity);
    ASSERT_GE(shown.maxValue(), 3700.0);
    EXPECT_EQ(humidity->axisScaleDraw(QwtPlot::xBottom)->label(3700).text(), QStringLiteral("1:01:40"));
    EXPECT_EQ(humidity->axisScaleDraw(QwtPlot::xBottom)->label(125).text(), QStringLiteral("0:02:05"));

    // "Auto Scale Time Axis" unchecked: the boxes take the time range the plot shows,
    // and the plot keeps it.
    ZoomDialog *zoom = f.window().findChild<ZoomDialog *>();
    ASSERT_NE(zoom, nullptr);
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
    const QAbstractItemModel *before = f.ui().treeView_Table->model();
    ASSERT_EQ(before->rowCount(), 12);
    const QString temperature = before->index(11, 1).data().toString();
    const QStringList times[] = {
        {QStringLiteral("0"), QStringLiteral("330")},
        {QStringLiteral("0d  00:00:00"), QStringLiteral("0d  00:05:30")},
        {QStringLiteral("2018-03-07  13:59:01"), QStringLiteral("2018-03-07  14:04:31")},
    };
    for (int mode : {TimeAsClock, TimeAsTimestamp, TimeInSeconds, TimeAsTimestamp, TimeAsClock}) {
        f.ui().timeScaleChoice->setCurrentIndex(mode);
        const QAbstractItemModel *model = f.ui().treeView_Table->model();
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
        EXPECT_EQ(f.temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size(), shown ? 1 : 0);
        EXPECT_EQ(f.humidityPlot()->itemList(QwtPlotItem::Rtti_PlotGrid).size(), shown ? 1 : 0);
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
    QwtPlotItem *th1 = curve(QStringLiteral("TH1"));
    ASSERT_NE(th1, nullptr);
    QwtLegendLabel *label = legendLabel(th1);
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_FALSE(th1->isVisible());

    load(writeFile("no-th1.txt", 5, 10, {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY}, TimeInSeconds));
    EXPECT_EQ(th1->plot(), nullptr);

    f.startLogging();
    f.tick(3);
    ASSERT_EQ(f.fileStatusField()->text(), QString()); // no file shown any more
    ASSERT_EQ(th1->plot(), f.temperaturePlot());
    label = legendLabel(th1);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(th1->isVisible());
    EXPECT_FALSE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:0 lightGray")));
    // The other entries are checked and drawn.
    for (const QString &title : {QStringLiteral("Temperature"), QStringLiteral("TH2")}) {
        QwtPlotItem *other = curve(title);
        ASSERT_NE(other, nullptr) << title.toStdString();
        ASSERT_NE(legendLabel(other), nullptr) << title.toStdString();
        EXPECT_TRUE(legendLabel(other)->isChecked()) << title.toStdString();
        EXPECT_TRUE(other->isVisible()) << title.toStdString();
    }

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(th1->isVisible());
    EXPECT_TRUE(label->isChecked());
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("stop:1 gray")));
}

} // namespace
