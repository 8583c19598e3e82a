// Logged data and readings through the everyday troubles: a probe that drops off the
// bus and comes back, a first-revision probe that fails to start, a unit change in the
// middle of an averaging interval, a sensor that is gone, a message box inside a tick.
#include "UserInput.h"
#include "WindowFixture.h"

#include "device/DeviceArrival.h"

#include "channels/TemperatureUnits.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Logs into a text logging file in dir, averaging off, interval 1.
void prepareLogging(WindowFixture &f, const QTemporaryDir &dir)
{
    f.prompt().answerFile(dir.filePath(QStringLiteral("run.txt")), QStringLiteral("Text files (*.txt)"));
    f.window().savePathBrowseClicked();
    UserInput::clickTo(f.ui().enableAveragingCheckBox, false);
    f.ui().measIntervalBox->setValue(1);
}

TEST(LoggingSurvival, AReconnectionKeepsTheLoggedDataAndClosesTheFileWhole)
{
    struct Case {
        const char *how;
        bool byArrival; // the probe comes back as a device arrival while suspended
    };
    for (const Case c : {Case{"after the grace period", false}, Case{"on arrival while suspended", true}}) {
        SCOPED_TRACE(c.how);
        WindowFixture f;
        f.probes(SimProbeBuilder::revisionB(QStringLiteral("GLITCH1")).constant(1, 21.0).constant(2, 40.0));
        f.start();
        QTemporaryDir dir;
        prepareLogging(f, dir);
        f.startLogging();
        f.tick(4);
        ASSERT_TRUE(f.window().session().isLogging());

        ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("GLITCH1")));
        f.tick(2);
        ASSERT_EQ(f.window().currentDevice().handle, HANDLE_SUSPENDED);
        const int loggedBefore = f.window().session().data().series[CHANNEL_TEMPERATURE].size();
        ASSERT_TRUE(f.probeBus().replug(QStringLiteral("GLITCH1")));
        if (c.byArrival) {
            f.window().winEvent(kDeviceInterfaceBroadcast,
                                QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#GLITCH1#"
                                               "{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
        } else {
            f.tick(11);
        }
        ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
        ASSERT_NE(f.window().currentDevice().handle, HANDLE_SUSPENDED);

        // Logging has stopped, nothing logged is gone, and the user still has to save.
        EXPECT_FALSE(f.window().session().isLogging());
        EXPECT_FALSE(f.ui().StartStopButton->isChecked());
        const SampleSeries &logged = f.window().session().data().series[CHANNEL_TEMPERATURE];
        EXPECT_GE(logged.size(), loggedBefore);
        EXPECT_EQ(logged.first().x(), 0.0);
        EXPECT_DOUBLE_EQ(logged.first().y(), 21.0);
        EXPECT_EQ(f.window().session().data().remarks.size(), logged.size());
        EXPECT_TRUE(f.asksBeforeClearing());
        EXPECT_EQ(f.ui().numberOfValuesValue->text(), QString::number(logged.size()));
        EXPECT_TRUE(f.window().statusBar()->currentMessage().contains(QStringLiteral("logged data are kept")));

        // The logging file was closed with every record: header lines plus one a sample.
        const QList<QByteArray> lines = fileBytes(dir.filePath(QStringLiteral("run.txt"))).split('\n');
        int records = 0;
        for (const QByteArray &line : lines)
            records += line.startsWith("21.00") || line.contains("\t21.00") ? 1 : 0;
        EXPECT_EQ(records, logged.size());

        // The live values go on.
        f.tick(2);
        EXPECT_EQ(f.ui().lcdNumber_1->text(), QStringLiteral("21.00"));
    }
}

TEST(LoggingSurvival, AFullDiskStopsLoggingWithAMessageAndKeepsEverythingLogged)
{
    WindowFixture f;
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("FULL1")).constant(1, 21.0).constant(2, 40.0));
    f.start();
    QTemporaryDir dir;
    prepareLogging(f, dir);
    f.startLogging();
    f.tick(3);
    const QString path = dir.filePath(QStringLiteral("run.txt"));
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    const int loggedBefore = f.window().session().data().series[CHANNEL_TEMPERATURE].size();

    // The disk is full: no file of this process may grow any more.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = old;
    full.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    f.tick(2);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(f.window().session().isLogging());
    EXPECT_FALSE(f.ui().StartStopButton->isChecked());
    ASSERT_EQ(f.prompt().messages().size(), 1);
    EXPECT_EQ(f.prompt().messages().first().title, QStringLiteral("Temperature Sensor Probe GUI - Logging File Error"));
    EXPECT_TRUE(f.prompt().messages().first().text.contains(path));
    // Every record written before is there, whole; the sample the file refused is kept.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(f.window().session().data().series[CHANNEL_TEMPERATURE].size(), loggedBefore + 1);
    EXPECT_TRUE(f.asksBeforeClearing());
}

TEST(LoggingSurvival, AFailedStartOfAFirstRevisionProbeLeavesTheReadingsRunning)
{
    WindowFixture f;
    f.probes(SimProbeBuilder::firstRevision(QStringLiteral("OLD1")).constant(1, 20.0));
    f.start();
    f.window().acquisitionTimer()->start(1000);
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("OLD1")));
    f.ui().StartStopButton->click();

    ASSERT_FALSE(f.window().session().isLogging());
    EXPECT_TRUE(f.window().acquisitionTimer()->isActive());

    // Back on the bus, the probe is found again and its values are shown once more.
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("OLD1")));
    f.window().winEvent(kDeviceInterfaceBroadcast,
                        QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F0#OLD1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
}

TEST(LoggingSurvival, AUnitChangeInsideAnAveragingIntervalDoesNotMixUnits)
{
    WindowFixture f;
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("AVG1")).constant(1, 20.0));
    f.start();
    UserInput::clickTo(f.ui().enableAveragingCheckBox, true);
    f.ui().measIntervalBox->setValue(4);
    f.tick(2); // half an interval summed in °C
    f.panel().findChild<QComboBox *>(QStringLiteral("temperatureUnitValue"))->setCurrentIndex(Fahrenheit);
    ASSERT_EQ(f.window().temperatureUnit(), Fahrenheit);
    f.tick(2);
    // The interval's sample: the mean of 20 °C, all of it in °F.
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_TEMPERATURE).displayValue, 68.0);
}

TEST(LoggingSurvival, AChannelWithoutValueIsLoggedAsNotMeasuredAndStoredSo)
{
    WindowFixture f;
    GuiSettings stored;
    stored.measured[CHANNEL_EXT_TEMPERATURE_1] = true;
    stored.displayed[CHANNEL_EXT_TEMPERATURE_1] = true;
    f.store(stored);
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("GONE1")).constant(1, 20.0).absent(3).absent(4));
    f.start();
    QTemporaryDir dir;
    prepareLogging(f, dir);
    f.startLogging();
    f.tick(4);
    f.stopLogging();

    for (const QPointF &p : f.window().session().data().series[CHANNEL_EXT_TEMPERATURE_1])
        EXPECT_DOUBLE_EQ(p.y(), ABSOLUTE_ZERO_CELSIUS);
    const QByteArray file = fileBytes(dir.filePath(QStringLiteral("run.txt")));
    EXPECT_FALSE(file.contains("-100000")) << file.constData();
    EXPECT_FALSE(f.ui().minMeasTempExt1Value->text().contains(QStringLiteral("100000")));

    // The lost sensor's flag is what the next start finds.
    f.quit();
    EXPECT_FALSE(f.stored().measured[CHANNEL_EXT_TEMPERATURE_1]);
}

TEST(LoggingSurvival, AMessageBoxInsideATickStartsNoOtherTick)
{
    WindowFixture f;
    // Every connection warns about the minimum this probe reports.
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("WARN1")).constant(1, 20.0).range(1, -300.0, 100.0));
    f.start();
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    f.tick(2);

    // The probe drops off and returns; its reconnection, inside a tick, warns again,
    // and while the warning is open the timer fires.
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("WARN1")));
    f.tick(1);
    ASSERT_EQ(f.window().currentDevice().handle, HANDLE_SUSPENDED);
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("WARN1")));
    const QString resource = f.probeBus().resourceOf(QStringLiteral("WARN1"));
    int ticksInside = 0;
    int nested = 0;
    f.prompt().whileMessageOpen([&] {
        ++nested;
        // A tick would read the probe.
        const qint64 before = f.probeBus().bus().readCount(resource);
        f.window().acquisitionTimerTick();
        ticksInside += static_cast<int>(f.probeBus().bus().readCount(resource) - before);
    });
    f.tick(11);
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_SUSPENDED);
    EXPECT_GT(nested, 0);
    EXPECT_EQ(ticksInside, 0);
    f.prompt().whileMessageOpen(nullptr);
}

} // namespace
