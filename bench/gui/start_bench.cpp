// Time from starting the program to its window showing live values, and of Device >
// Connect Device (discovery, then the device dialog on screen), on simulated probes;
// the waits of discovery are summed apart, so that what is left is the program's own
// work.
//
// Without arguments the program starts itself as a child for every case and run (the
// time runs from the start of the child process until it reports the window with a
// value), and prints medians. A child: start_bench --child. It starts the window as the
// program's main does and reports two lines on its standard output:
//   start <ms since main> <ms waited> <1 when a probe is connected>
//   connect <ms> <ms waited> <probes listed>
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"

#include "app/Clock.h"
#include "app/VelmoraGUI.h"
#include "device/DeviceDialog.h"
#include "device/InstanceCheck.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char *const kProbeVariable = "VELMORA_SIM_PROBES";
constexpr int kRuns = 3;
constexpr double kTargetMs = 1000.0;

// The system clock, with the time spent waiting in it summed up.
class WaitCountingClock : public SystemClock
{
public:
    void sleepMs(int ms) override
    {
        waitedMs += ms;
        SystemClock::sleepMs(ms);
    }
    qint64 waitedMs = 0;
};

bool onScreen(QWidget *widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

bool showsValue(const QLabel *label)
{
    const QString text = label->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Runs the event loop until done answers true.
void processEventsUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int runChild(const QElapsedTimer &sinceMain)
{
    WaitCountingClock clock;
    Clock::setInstance(&clock);
    // Nothing here may stop at a question; the bench reports one if it came.
    ScriptedPrompt prompt;
    // The parent is this program too: it is no other instance of the window.
    InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);

    // As the program's main.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    ProbeDriverBackend::loadAtStart();
    auto *window = new VelmoraGUI(nullptr, Qt::WindowFlags());
    window->show();

    const bool connected = window->currentDevice().handle != HANDLE_NONE;
    processEventsUntil([&] { return onScreen(window) && (!connected || showsValue(window->form().lcdNumber_1)); });
    std::printf("start %.1f %lld %d\n", sinceMain.nsecsElapsed() / 1e6, static_cast<long long>(clock.waitedMs),
                connected ? 1 : 0);
    std::fflush(stdout);

    const qint64 waitedBefore = clock.waitedMs;
    QElapsedTimer connect;
    connect.start();
    window->form().actionConnect_Device->trigger();
    auto *dialog = window->findChild<DeviceDialog *>();
    processEventsUntil([&] { return onScreen(dialog); });
    std::printf("connect %.1f %lld %d\n", connect.nsecsElapsed() / 1e6,
                static_cast<long long>(clock.waitedMs - waitedBefore),
                dialog ? static_cast<int>(dialog->deviceEntries().size()) : -1);
    std::fflush(stdout);

    for (const ScriptedPrompt::Message &m : prompt.messages())
        std::fprintf(stderr, "question shown: %s\n", qPrintable(m.title));
    delete window;
    Clock::setInstance(nullptr);
    return prompt.messages().isEmpty() ? 0 : 1;
}

struct Run {
    double startMs = 0, startWaitMs = 0, connectMs = 0, connectWaitMs = 0;
    bool connected = false;
    int listed = 0;
};

// One child from its start until it exits; false when it failed.
bool runOnce(const QString &description, const QString &folder, Run *run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(kProbeVariable));
    env.remove(ProbeDriverBackend::libraryVariable(ProbeRevision::First));
    env.remove(ProbeDriverBackend::libraryVariable(ProbeRevision::B));
    if (!description.isEmpty()) {
        const QString path = folder + QStringLiteral("/probes.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(description.toUtf8()) < 0)
            return false;
        env.insert(QString::fromLatin1(kProbeVariable), path);
    }

    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer sinceExec;
    sinceExec.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    double firstLineMs = -1;
    QByteArray output;
    while (child.waitForReadyRead(60000) || child.bytesAvailable() > 0) {
        output += child.readAllStandardOutput();
        if (firstLineMs < 0 && output.contains('\n'))
            firstLineMs = sinceExec.nsecsElapsed() / 1e6;
    }
    child.waitForFinished(60000);
    output += child.readAllStandardOutput();
    const QList<QByteArray> lines = output.trimmed().split('\n');
    if (child.exitCode() != 0 || lines.size() != 2 || firstLineMs < 0) {
        std::fprintf(stderr, "child failed (exit %d): %s\n%s\n", child.exitCode(), output.constData(),
                     child.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> start = lines[0].split(' ');
    const QList<QByteArray> connect = lines[1].split(' ');
    if (start.size() != 4 || connect.size() != 4)
        return false;
    run->startMs = firstLineMs;
    run->startWaitMs = start[2].toDouble();
    run->connected = start[3] == "1";
    run->connectMs = connect[1].toDouble();
    run->connectWaitMs = connect[2].toDouble();
    run->listed = connect[3].toInt();
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QTemporaryDir folder;
    isolateTestEnvironment(folder.path());
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (app.arguments().size() == 2 && app.arguments()[1] == QLatin1String("--child"))
        return runChild(sinceMain);

    struct Case {
        const char *name;
        QString description; // empty: the default simulated probe
    } const cases[] = {
        {"default simulated probe", QString()},
        {"probe counted on the 2nd try",
         QStringLiteral(R"({"countFailures": {"B": 1}, "probes": [{"revision": "B", "serialNumber": "SIM0001"}]})")},
        {"probe identified on the 3rd try",
         QStringLiteral(
             R"({"probes": [{"revision": "B", "serialNumber": "SIM0001", "identificationFailures": 2}]})")},
        {"no probe", QStringLiteral(R"({"probes": []})")},
    };

    std::printf("Start: from the start of the program's process to its window on screen showing a live\n"
                "value. Connect Device: the menu action until the device dialog is on screen (discovery\n"
                "included). Waits: time discovery spent waiting between tries; work = time - waits.\n"
                "Median of %d runs, each in a fresh process; probes: %s.\n\n",
                kRuns, qPrintable(ProbeDriverBackend::describe(ProbeRevision::B)));
    std::printf("%-32s | %9s %8s %8s | %10s %8s %8s | %6s\n", "case", "start ms", "waits", "work", "connect ms",
                "waits", "work", "listed");
    double defaultStartMs = 0;
    for (const Case &c : cases) {
        std::vector<double> start, startWait, startWork, connect, connectWait, connectWork;
        Run run;
        for (int r = 0; r < kRuns; ++r) {
            QTemporaryDir runFolder;
            if (!runOnce(c.description, runFolder.path(), &run)) {
                std::fprintf(stderr, "case '%s' failed\n", c.name);
                return 1;
            }
            start.push_back(run.startMs);
            startWait.push_back(run.startWaitMs);
            startWork.push_back(run.startMs - run.startWaitMs);
            connect.push_back(run.connectMs);
            connectWait.push_back(run.connectWaitMs);
            connectWork.push_back(run.connectMs - run.connectWaitMs);
        }
        std::printf("%-32s | %9.0f %8.0f %8.0f | %10.1f %8.0f %8.1f | %6d%s\n", c.name, median(start),
                    median(startWait), median(startWork), median(connect), median(connectWait), median(connectWork),
                    run.listed, run.connected ? "" : " (none connected)");
        std::fflush(stdout);
        if (c.description.isEmpty())
            defaultStartMs = median(start);
    }
    const bool met = defaultStartMs <= kTargetMs;
    std::printf("\nTarget: the window with live values on the default simulated probe in %.0f ms (<= %.0f): %s\n",
                defaultStartMs, kTargetMs, met ? "met" : "MISSED");
    return met ? 0 : 2;
}
