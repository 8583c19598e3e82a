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

// Readings of each channel before logging starts: one at the connection, five more
// until both internal channels count as available.
constexpr int kReadsBeforeLogging = 6;

// A window connected to probe SIM0001 ("HQX01B": temperature 23.41 °C, humidity 45.2 %,
// no external sensor) whose data folder is a temporary directory, interval 10 without
// averaging, the two internal channels measured and shown. Logging starts once both
// internal channels count as available, at 2018-03-07 14:05:09.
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
        connectTo(probe().constant(1, 23.41).constant(2, 45.2).absent(3).absent(4));
    }

    static SimProbeBuilder probe()
    {
        return SimProbeBuilder::revisionB(QStringLiteral("SIM0001")).deviceName(QStringLiteral("HQX01B"));
    }

    // Starts the window on probe and measures until both internal channels count as
    // available; the records' time starts after that.
    void connectTo(const SimProbeBuilder &probe)
    {
        f.startOn(probe);
        f.tick(5);
        f.clock().setDateTime(QDateTime(QDate(2018, 3, 7), QTime(14, 5, 9)));
    }

    // Picks path in the logging path dialog with the given filter.
    void choose(const QString &path, const char *filter)
    {
        f.prompt().answerFile(path, QLatin1String(filter));
        f.window().savePathBrowseClicked();
    }

    // Logs for ticks ticks from the start button to its stop; an existing file is
    // overwritten when the window asks.
    void log(int ticks)
    {
        f.prompt().answerMessage(QMessageBox::Yes);
        f.startLogging();
        f.tick(ticks);
        f.stopLogging();
        f.prompt().clear();
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Logging over one interval runs and logs its samples, but opens no file (and makes
    // none at absentPath).
    void expectLoggingWithoutFile(const QString &absentPath)
    {
        f.startLogging();
        ASSERT_TRUE(f.window().session().isLogging());
        EXPECT_FALSE(f.window().session().isLoggingFileOpen());
        f.tick(10);
        EXPECT_EQ(f.window().session().data().count(), 2);
        f.stopLogging();
        if (!absentPath.isEmpty())
            EXPECT_FALSE(QFile::exists(absentPath));
    }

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
    // The filter chosen is the layout logging writes.
    f.startLogging();
    EXPECT_TRUE(f.window().session().isLoggingFileOpen());
    EXPECT_EQ(f.window().session().loggingFilePath(), path("log.csv"));
    EXPECT_EQ(f.window().session().loggingLayout(), LoggingLayout::Semicolon);
}

TEST_F(LogfileWindow, CancelKeepsThePathAndTheLayout)
{
    choose(path("log.txt"), kWxnowFilter);
    f.window().savePathBrowseClicked(); // no answer scripted: cancelled
    EXPECT_EQ(f.prompt().fileRequests().size(), 2);
    EXPECT_EQ(f.ui().savePathEditControl->text(), path("log.txt"));
    f.startLogging();
    EXPECT_EQ(f.window().session().loggingFilePath(), path("log.txt"));
    EXPECT_EQ(f.window().session().loggingLayout(), LoggingLayout::Wxnow);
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
        f.clock().setDateTime(QDateTime(QDate(2018, 3, 7), QTime(14, 5, 9)));
        choose(path("layout.txt"), c.filter);
        f.prompt().answerMessage(QMessageBox::Yes); // the file of the case before is overwritten
        f.startLogging();
        ASSERT_TRUE(f.window().session().isLoggingFileOpen()) << c.filter;
        EXPECT_EQ(f.window().session().loggingLayout(), c.layout) << c.filter;
        f.stopLogging();
        EXPECT_TRUE(readAll(path("layout.txt")).startsWith(c.firstBytes)) << c.filter;
    }
}

TEST_F(LogfileWindow, NoFileWithoutPathOrLayout)
{
    // Nothing chosen yet: logging runs without a file.
    expectLoggingWithoutFile(QString());

    // A path read from the store, but no layout chosen in this session.
    f.quit();
    GuiSettings s = f.stored();
    s.saveDataPath = path("never.txt");
    f.store(s);
    connectTo(probe().constant(1, 23.41).constant(2, 45.2).absent(3).absent(4));
    expectLoggingWithoutFile(path("never.txt"));
    // A path typed into the box, without a layout from the dialog.
    f.ui().savePathEditControl->setText(path("never.txt"));
    expectLoggingWithoutFile(path("never.txt"));

    // A file that cannot be created.
    choose(path("missing/dir/log.txt"), kTextFilter);
    expectLoggingWithoutFile(path("missing/dir/log.txt"));
}

TEST_F(LogfileWindow, OpeningEmptiesAnExistingFile)
{
    {
        QFile old(path("log.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    choose(path("log.txt"), kWxnowFilter);
    f.prompt().answerMessage(QMessageBox::Yes);
    f.startLogging();
    ASSERT_TRUE(f.window().session().isLoggingFileOpen());
    // wxnow: no header, and the one record of the start replaces the old content.
    f.stopLogging();
    EXPECT_EQ(text(readAll(path("log.txt"))),
              text(monthOfMarch() + " 07 2018 14:05\r\n000/000g000t023r000p000P000h45b00000\r\n"));
}

TEST_F(LogfileWindow, TextFileHoldsHeaderAndRecordsFromTheWindowsSettings)
{
    // TH1 (-55 … 150 °C) on the probe; with averaging, each record is the mean of the
    // ten readings of its interval.
    f.quit();
    const int first = kReadsBeforeLogging + 10;
    QVector<double> temperature(first, 23.41), humidity(first, 45.2), th1(first, 21.3);
    temperature << -5.3;
    humidity << 99.5; // valid readings lie below the sensor's 100 %
    th1 << 21.35;
    connectTo(probe()
                  .values(1, temperature, true)
                  .values(2, humidity, true)
                  .values(3, th1, true)
                  .range(3, -55.0, 150.0)
                  .thermistor(3, 4700.0, 25.0, 3435.5)
                  .absent(4));
    UserInput::clickTo(f.ui().enableAveragingCheckBox, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.panel().setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    choose(path("log.txt"), kTextFilter);
    log(20);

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
                  "10\t" + month + " 07 2018\t14:05:19\t23.41\t45.20\t21.30\t--\r\n" + "20\t" + month +
                  " 07 2018\t14:05:29\t-5.30\t99.50\t21.35\t--\r\n"));
}

TEST_F(LogfileWindow, SemicolonAndWxnowRecordsAccumulate)
{
    choose(path("log.csv"), kCsvFilter);
    log(0);
    EXPECT_TRUE(readAll(path("log.csv"))
                    .endsWith("Time [s];Date;Time;Temperature[\xB0"
                              "C];Humidity[%];TH1[\xB0"
                              "C];TH2[\xB0"
                              "C]\r\n0;" +
                              monthOfMarch() + " 07 2018;14:05:09;23.41;45.2;--;--\r\n"));

    // Records a minute apart, the second with other values.
    f.quit();
    const int first = kReadsBeforeLogging + 1; // the start reads once
    QVector<double> temperature(first, 23.7), humidity(first, 45.2);
    temperature << -5.2;
    humidity << 99.5; // valid readings lie below the sensor's 100 %
    connectTo(probe().values(1, temperature, true).values(2, humidity, true).absent(3).absent(4));
    f.configure(60, false);
    choose(path("wxnow.txt"), kWxnowFilter);
    log(60);
    const QByteArray month = monthOfMarch();
    EXPECT_EQ(text(readAll(path("wxnow.txt"))),
              text(month + " 07 2018 14:05\r\n000/000g000t023r000p000P000h45b00000\r\n" + month +
                   " 07 2018 14:06\r\n000/000g000t-05r000p000P000h99b00000\r\n"));
}

// A record once written is in the file even when the process is killed right after.
TEST_F(LogfileWindow, RecordsSurviveAKilledProcess)
{
    constexpr int kRecords = 25;
    f.configure(1, false);
    choose(path("killed.txt"), kTextFilter);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        f.startLogging();
        if (!f.window().session().isLoggingFileOpen())
            _exit(2);
        f.tick(kRecords - 1);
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

    // The same run logged here, for comparison.
    choose(path("expected.txt"), kTextFilter);
    log(kRecords - 1);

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
