// velmora-logger: logs one probe without a desktop (see LoggerRun and --help).
//
// Two environment variables exist for tests and benchmarks only; they are not meant
// for unattended use:
//   VELMORA_LOGGER_TEST_CLOCK=2026-03-01T10:00:00  the program's clock is a manual one
//       that starts there and moves 1 s with each tick (and with each wait of the
//       driver layer), so records, times and grace periods are the same on every run;
//   VELMORA_LOGGER_TICK_MS=N  the tick timer fires every N ms instead of every 1000 ms
//       (0: as fast as the event loop runs). With the test clock a tick still counts as
//       one second of the logged time line.
//   VELMORA_LOGGER_PART_SAMPLES=N  the data file is rotated at N samples instead of
//       LoggerRun::DEFAULT_PART_SAMPLES.
#include "LoggerOptions.h"
#include "LoggerRun.h"

#include "app/Clock.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_verbosity = 0;
int g_signalPipe[2] = {-1, -1};

// Qt's own messages and the driver layer's traces: the traces are for developers (the
// desktop program's debug output); warnings go to standard error unless -q.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (type == QtWarningMsg && g_verbosity < 0)
        return;
    std::fprintf(stderr, "velmora-logger: %s\n", qPrintable(message));
}

// Async-signal-safe: only write(2) of the signal's number.
void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
    errno = saved;
}

bool installSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(number, &action, nullptr) != 0)
            return false;
    }
    return true;
}

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-logger"));
    const LoggerOptions::Options options = LoggerOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case LoggerOptions::Action::Help:
    case LoggerOptions::Action::Version:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return LoggerOptions::EXIT_FINISHED;
    case LoggerOptions::Action::Invalid:
        std::fprintf(stderr, "velmora-logger: %s\nTry 'velmora-logger --help'.\n", qPrintable(options.text));
        return LoggerOptions::EXIT_BAD_COMMAND_LINE;
    case LoggerOptions::Action::List:
    case LoggerOptions::Action::Run:
        break;
    }
    g_verbosity = options.verbosity;
    qInstallMessageHandler(messageHandler);

    std::unique_ptr<ManualClock> testClock;
    const QString clockStart = qEnvironmentVariable("VELMORA_LOGGER_TEST_CLOCK");
    if (!clockStart.isEmpty()) {
        const QDateTime start = QDateTime::fromString(clockStart, Qt::ISODate);
        if (!start.isValid()) {
            std::fprintf(stderr, "velmora-logger: VELMORA_LOGGER_TEST_CLOCK is no date and time: %s\n",
                         qPrintable(clockStart));
            return LoggerOptions::EXIT_BAD_COMMAND_LINE;
        }
        testClock = std::make_unique<ManualClock>(start);
        Clock::setInstance(testClock.get());
    }

    ProbeDriverBackend::loadAtStart();

    if (options.action == LoggerOptions::Action::List) {
        QString list;
        QString message;
        const int code = LoggerRun::listProbes(&list, &message);
        std::fputs(list.toLocal8Bit().constData(), stdout);
        if (!message.isEmpty())
            std::fprintf(stderr, "velmora-logger: %s\n", qPrintable(message));
        return code;
    }

    if (!installSignalHandlers()) {
        std::fprintf(stderr, "velmora-logger: cannot install the signal handlers\n");
        return LoggerOptions::EXIT_BAD_COMMAND_LINE;
    }

    int exitCode = LoggerOptions::EXIT_FINISHED;
    {
        LoggerRun run(options);
        run.setTickPeriodMs(environmentNumber("VELMORA_LOGGER_TICK_MS", 1000));
        run.setPartSamples(qMax(1, environmentNumber("VELMORA_LOGGER_PART_SAMPLES", LoggerRun::DEFAULT_PART_SAMPLES)));
        if (testClock)
            run.setAdvanceClock([clock = testClock.get()] { clock->advanceMs(1000); });

        QSocketNotifier signalNotifier(g_signalPipe[1], QSocketNotifier::Read);
        QObject::connect(&signalNotifier, &QSocketNotifier::activated, &run, [&run] {
            unsigned char number = 0;
            if (::read(g_signalPipe[1], &number, 1) != 1)
                return;
            if (number == SIGHUP)
                run.reopenLoggingFile();
            else
                run.finish();
        });
        QObject::connect(&run, &LoggerRun::finished, &app, [](int code) { QCoreApplication::exit(code); });

        const int started = run.start();
        exitCode = started >= 0 ? started : app.exec();
    }
    Clock::setInstance(nullptr);
    return exitCode;
}
