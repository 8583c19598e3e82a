// The live logging file of the main window: the path dialog and its filter, opening
// (truncating), header and records as the window fills them in, and records that
// survive a killed process.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"
#include "FileBytes.h"

#include "files/LoggingFile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const kFilters = "Text Files (*.txt);;Comma separated text file (*.csv);;wxnow file (*.txt)";
const char *const kTextFilter = "Text Files (*.txt)";
const char *const kCsvFilter = "Comma separated text file (*.csv)";
const char *const kWxnowFilter = "wxnow file (*.txt)";

QByteArray monthOfMarch()
{
    // Bound to a name first: Qt 5 converts an unnamed raw-data string in place.
    const QString name = QLocale::system().monthName(3, QLocale::ShortFormat);
    return name.toLatin1();
}

// A window without a probe whose data folder is a temporary directory, interval 10
// without averaging, the two internal channels measured and shown; the records' time
// starts at 2018-03-07 14:05:09.
class LogfileWindow : public ::testing::Test
{
protected:
    LogfileWindow()
    {
        GuiSettings s;
        s.dataPath = dir.path();
        s.measurementInterval = 10;
        s.averaging = false;
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            s.measured[ch] = s.displayed[ch] = ch <= CHANNEL_HUMIDITY;
        f.store(s);
        f.start();
        // Construction may wait on the clock (device discovery); the records' time starts here.
        f.clock().setDateTime(QDateTime(QDate(2018, 3, 7), QTime(14, 5, 9)));
        DEVICE_SETTINGS &device = f.access().currentDevice();
        device.deviceName = QStringLiteral("HQX01B");
        device.serialNumber = QStringLiteral("SIM0001");
    }

    // Picks path in the logging path dialog with the given filter.
    void choose(const QString &path, const char *filter)
    {
        f.prompt().answerFile(path, QLatin1String(filter));
        f.window().savePathBrowseClicked();
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    WindowFixture f;
};

TEST_F(LogfileWindow, BrowseAsksInTheDataFolderAndShowsThePath)
{
    choose(path("log.csv"), kCsvFilter);
    ASSERT_EQ(f.prompt().fileRequests().size(), 1);
    const ScriptedPrompt::FileRequest &request = f.prompt().fileRequests().first();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.caption, QStringLiteral("Save Data File As"));
    EXPECT_EQ(request.dir, dir.path());
    EXPECT_EQ(request.filter, QLatin1String(kFilters));
    EXPECT_EQ(f.ui().savePathEditControl->text(), path("log.csv"));
    EXPECT_EQ(f.access().loggingFileFilter(), QLatin1String(kCsvFilter));
}

TEST_F(LogfileWindow, CancelKeepsThePathAndTheLayout)
{
    choose(path("log.txt"), kWxnowFilter);
    f.window().savePathBrowseClicked(); // no answer scripted: cancelled
    EXPECT_EQ(f.prompt().fileRequests().size(), 2);
    EXPECT_EQ(f.ui().savePathEditControl->text(), path("log.txt"));
    EXPECT_EQ(f.access().loggingFileFilter(), QLatin1String(kWxnowFilter));
}

TEST_F(LogfileWindow, TheChosenFilterPicksTheLayout)
{
    const struct {
        const char *filter;
        LoggingLayout layout;
        QByteArray firstBytes;
    } cases[] = {{kTextFilter, LoggingLayout::Text, "Korvane Environment Measurement\r\n"},
                 {kCsvFilter, LoggingLayout::Semicolon, "Korvane Environment Measurement\r\n"},
                 {kWxnowFilter, LoggingLayout::Wxnow, monthOfMarch() + " 07 2018 14:05\r\n"}};
    for (const auto &c : cases) {
        choose(path("layout.txt"), c.filter);
        ASSERT_TRUE(f.access().openLoggingFile()) << c.filter;
        EXPECT_EQ(f.access().loggingLayout(), c.layout) << c.filter;
        f.access().writeLoggingHeader();
        f.access().writeLoggingRecord(0, 21.5, 40.0, -273.15, -273.15);
        f.access().closeLoggingFile();
        EXPECT_TRUE(readAll(path("layout.txt")).startsWith(c.firstBytes)) << c.filter;
    }
}

TEST_F(LogfileWindow, NoFileWithoutPathOrLayout)
{
    EXPECT_FALSE(f.access().openLoggingFile()); // nothing chosen yet
    // A path read from the store, but no layout chosen in this session.
    f.quit();
    GuiSettings s = f.stored();
    s.saveDataPath = path("never.txt");
    f.store(s);
    f.start();
    EXPECT_FALSE(f.access().openLoggingFile()); // a path but no layout
    EXPECT_FALSE(f.access().isLoggingFileOpen());
    EXPECT_FALSE(QFile::exists(path("never.txt")));

    choose(path("missing/dir/log.txt"), kTextFilter);
    EXPECT_FALSE(f.access().openLoggingFile()); // cannot be created
    EXPECT_FALSE(f.access().isLoggingFileOpen());
    f.access().writeLoggingHeader(); // harmless without a file
    f.access().writeLoggingRecord(1, 1.0, 1.0, 1.0, 1.0);
}

TEST_F(LogfileWindow, OpeningEmptiesAnExistingFile)
{
    {
        QFile old(path("log.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    choose(path("log.txt"), kWxnowFilter);
    ASSERT_TRUE(f.access().openLoggingFile());
    f.access().writeLoggingHeader(); // wxnow: no header
    f.access().closeLoggingFile();
    EXPECT_TRUE(readAll(path("log.txt")).isEmpty());
}

TEST_F(LogfileWindow, TextFileHoldsHeaderAndRecordsFromTheWindowsSettings)
{
    UserInput::clickTo(f.ui().enableAveragingCheckBox, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.panel().setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    ChannelState &th1 = f.access().session().channel(CHANNEL_EXT_TEMPERATURE_1);
    th1.validMin = -55.0;
    th1.validMax = 150.0;
    f.access().setLoggingThermistor(0, 4700.0, 25.0, 3435.5);
    choose(path("log.txt"), kTextFilter);

    ASSERT_TRUE(f.access().openLoggingFile());
    f.access().writeLoggingHeader();
    f.access().writeLoggingRecord(0, 23.41, 45.2, 21.3, -273.15);
    f.clock().advanceMs(10000);
    f.access().writeLoggingRecord(10, -5.3, 100.0, 21.35, -273.15);
    f.access().closeLoggingFile();

    const QByteArray month = monthOfMarch();
    EXPECT_EQ(text(readAll(path("log.txt"))),
              text(QByteArray("Korvane Environment Measurement\r\n"
                         "Device:HQX01B\r\n"
                         "S/N:SIM0001\r\n"
                         "Measurement Interval:10\r\n"
                         "Averaging:ON\r\n"
                         "Exernal Temperature Channel 1: TH1\r\n"
                         "\tMin \xB0"
                         "C: -55\r\n"
                         "\tMax \xB0"
                         "C: 150\r\n"
                         "\tR0: 4700\r\n"
                         "\tT0: 25\r\n"
                         "\tBeta: 3435.5\r\n"
                         "Time [s]\tDate\tTime\tTemperature[\xB0"
                         "C]\tHumidity[%]\tTH1[\xB0"
                         "C]\tTH2[\xB0"
                         "C]\r\n") +
                  "0\t" + month + " 07 2018\t14:05:09\t23.41\t45.20\t21.30\t--\r\n" + "10\t" + month +
                  " 07 2018\t14:05:19\t-5.30\t100.00\t21.35\t--\r\n"));
}

TEST_F(LogfileWindow, SemicolonAndWxnowRecordsAccumulate)
{
    choose(path("log.csv"), kCsvFilter);
    ASSERT_TRUE(f.access().openLoggingFile());
    f.access().writeLoggingHeader();
    f.access().writeLoggingRecord(3, 23.4, 45.0, -273.15, -273.15);
    f.access().closeLoggingFile();
    EXPECT_TRUE(readAll(path("log.csv"))
                    .endsWith("Time [s];Date;Time;Temperature[\xB0"
                              "C];Humidity[%];TH1[\xB0"
                              "C];TH2[\xB0"
                              "C]\r\n3;" +
                              monthOfMarch() + " 07 2018;14:05:09;23.4;45;--;--\r\n"));

    choose(path("wxnow.txt"), kWxnowFilter);
    ASSERT_TRUE(f.access().openLoggingFile());
    f.access().writeLoggingHeader();
    f.access().writeLoggingRecord(0, 23.7, 45.2, -273.15, -273.15);
    f.clock().advanceMs(60000);
    f.access().writeLoggingRecord(60, -5.2, 100.0, -273.15, -273.15);
    f.access().closeLoggingFile();
    const QByteArray month = monthOfMarch();
    EXPECT_EQ(text(readAll(path("wxnow.txt"))),
              text(month + " 07 2018 14:05\r\n000/000g000t023r000p000P000h45b00000\r\n" + month +
                   " 07 2018 14:06\r\n000/000g000t-05r000p000P000h100b00000\r\n"));
}

// A record once written is in the file even when the process is killed right after.
TEST_F(LogfileWindow, RecordsSurviveAKilledProcess)
{
    constexpr int kRecords = 25;
    choose(path("killed.txt"), kTextFilter);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (!f.access().openLoggingFile())
            _exit(2);
        f.access().writeLoggingHeader();
        for (int i = 0; i < kRecords; ++i)
            f.access().writeLoggingRecord(i, 20.0 + i, 40.0, -273.15, -273.15);
        const char done = 'x';
        if (write(ready[1], &done, 1) != 1)
            _exit(3);
        for (;;)
            pause(); // the file stays open until the parent kills us
    }
    close(ready[1]);
    pollfd waitReady{ready[0], POLLIN, 0};
    const int polled = poll(&waitReady, 1, 20000);
    char done = 0;
    const bool childReady = polled == 1 && read(ready[0], &done, 1) == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(childReady) << "the child did not write its records";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The same header and records written here, for comparison.
    choose(path("expected.txt"), kTextFilter);
    ASSERT_TRUE(f.access().openLoggingFile());
    f.access().writeLoggingHeader();
    for (int i = 0; i < kRecords; ++i)
        f.access().writeLoggingRecord(i, 20.0 + i, 40.0, -273.15, -273.15);
    f.access().closeLoggingFile();

    const QByteArray expected = readAll(path("expected.txt"));
    EXPECT_EQ(expected.count("\r\n"), 6 + kRecords);
    EXPECT_EQ(text(readAll(path("killed.txt"))), text(expected));
}

// Logging from the start button to its stop, with the probe the window connects to.
TEST(LogfileLogging, TextLayoutHoldsHeaderAndOneRecordPerSample)
{
    QTemporaryDir dir;
    WindowFixture f;
    GuiSettings s;
    s.measurementInterval = 1;
    s.averaging = false;
    f.store(s);
    f.probes(
        SimProbeBuilder::revisionB(QStringLiteral("LOG0001")).constant(1, 21.5).constant(2, 45.2).absent(3).absent(4));
    f.start();
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE) << "no probe connected";
    // Measuring until both internal channels count as available.
    f.tick(5);
    f.clock().setDateTime(QDateTime(QDate(2018, 3, 7), QTime(14, 5, 9)));

    const QString path = dir.filePath(QStringLiteral("run.txt"));
    f.prompt().answerFile(path, QLatin1String(kTextFilter));
    f.window().savePathBrowseClicked();
    f.startLogging();
    f.tick(2);
    f.stopLogging();

    const QByteArray month = monthOfMarch();
    const QByteArray expected =
        "Korvane Environment Measurement\r\nDevice:" + f.window().currentDevice().deviceName.toLatin1() +
        "\r\nS/N:LOG0001\r\nMeasurement Interval:1\r\nAveraging:OFF\r\n"
        "Time [s]\tDate\tTime\tTemperature[\xB0"
        "C]\tHumidity[%]\tTH1[\xB0"
        "C]\tTH2[\xB0"
        "C]\r\n"
        "0\t" +
        month + " 07 2018\t14:05:09\t21.50\t45.20\t--\t--\r\n1\t" + month +
        " 07 2018\t14:05:10\t21.50\t45.20\t--\t--\r\n2\t" + month +
        " 07 2018\t14:05:11\t21.50\t45.20\t--\t--\r\n";
    EXPECT_EQ(text(readAll(path)), text(expected));

    // Ticks after the stop add nothing.
    f.tick();
    EXPECT_EQ(text(readAll(path)), text(expected));
}

TEST(LoggingFile, AppendsOnlyWhileOpenAndReopeningTruncates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    LoggingFile file;
    EXPECT_FALSE(file.append("lost"));
    EXPECT_FALSE(file.open(QString()));
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.path(), path);
    EXPECT_TRUE(file.append("first\r\n"));
    EXPECT_EQ(text(readAll(path)), "first\r\n"); // on disk before close
    ASSERT_TRUE(file.open(path));
    EXPECT_TRUE(file.append("second\r\n"));
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.append("lost"));
    EXPECT_EQ(text(readAll(path)), "second\r\n");
    EXPECT_FALSE(file.open(dir.filePath(QStringLiteral("no/such/dir.txt"))));
    EXPECT_FALSE(file.isOpen());
}

} // namespace
