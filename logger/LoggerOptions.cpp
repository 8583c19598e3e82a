#include "LoggerOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <type_traits>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace LoggerOptions {

namespace {

const char kDescription[] =
    "Logs an HQX01 probe without a desktop: the live logging file, the measurement data file and\n"
    "Prometheus metrics, exactly as VelmoraGUI logs them. Without --log, --data-file or --metrics each\n"
    "sample is printed to standard output as a csv record. Messages go to standard error.";

const char kExitCodes[] =
    "\nExit codes:\n"
    "  0  finished: samples or duration reached, or ended by SIGTERM or SIGINT\n"
    "  1  bad command line, or a configuration file that cannot be read\n"
    "  2  no probe found, or not the one named by --probe\n"
    "  3  an output file that cannot be written\n"
    "\nSignals: SIGTERM and SIGINT end the run after the current record, writing the data file;\n"
    "SIGHUP reopens the logging file (for log rotation).\n";

Options invalid(const QString &problem)
{
    Options options;
    options.action = Action::Invalid;
    options.text = problem;
    return options;
}

// A whole number in [low, high]; false with the problem otherwise.
bool wholeNumber(const QString &text, const char *option, qint64 low, qint64 high, qint64 *value,
                 QString *problem)
{
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    if (!ok || parsed < low || parsed > high) {
        *problem = QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                       .arg(QLatin1String(option))
                       .arg(low)
                       .arg(high)
                       .arg(text);
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace

LogFormat formatForName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return LogFormat::Csv;
    if (name.compare(QLatin1String("wxnow.txt"), Qt::CaseInsensitive) == 0)
        return LogFormat::Wxnow;
    return LogFormat::Text;
}

QString versionText()
{
    return QStringLiteral("velmora-logger %1\n").arg(QLatin1String(VELMORA_VERSION));
}

Options parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Displays version information."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Lists the probes found, one a line: resource, device type, serial "
                                                 "number, driver backend."));
    const QCommandLineOption probe(QStringLiteral("probe"),
                                   QStringLiteral("Logs the probe with this serial number (default: the one "
                                                  "VelmoraGUI would connect)."),
                                   QStringLiteral("SERIAL"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Takes the settings from a configuration or data file exported "
                                                   "by VelmoraGUI; the options below override it."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Measurement interval, %1 to %2 s.").arg(INTERVAL_MIN).arg(INTERVAL_MAX),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption average(QStringLiteral("average"),
                                     QStringLiteral("Averages the readings over each interval."));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("Temperature unit: C, F or K."),
                                  QStringLiteral("C|F|K"));
    const QCommandLineOption samples(QStringLiteral("samples"),
                                     QStringLiteral("Ends after N intervals, as VelmoraGUI's samples mode (N+1 "
                                                    "samples from 0 s without averaging; %1 to %2).")
                                         .arg(SAMPLES_MIN)
                                         .arg(SAMPLES_MAX),
                                     QStringLiteral("N"));
    const QCommandLineOption duration(QStringLiteral("duration"),
                                      QStringLiteral("Ends after this many seconds (%1 to %2).")
                                          .arg(DURATION_MIN)
                                          .arg(DURATION_MAX),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Writes the live logging file."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Layout of the logging file: text, csv or wxnow (default: csv "
                                                   "for *.csv, wxnow for wxnow.txt, else text)."),
                                    QStringLiteral("text|csv|wxnow"));
    const QCommandLineOption dataFile(QStringLiteral("data-file"),
                                      QStringLiteral("Writes the measurement data file when the run ends; every 100000 "
                                                     "samples a part NAME-0001.EXT, NAME-0002.EXT, ... first."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serves Prometheus metrics at http://HOST:PORT/metrics."),
                                     QStringLiteral("HOST:PORT"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Only errors on standard error."));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("More on standard error: every sample and reconnection."));
    parser.addOptions({version, list, probe, config, interval, average, unit, samples, duration, log, format,
                       dataFile, metrics, quiet, verbose});

    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    Options options;
    if (parser.isSet(help)) {
        options.action = Action::Help;
        options.text = parser.helpText() + QString::fromLatin1(kExitCodes);
        return options;
    }
    if (parser.isSet(version)) {
        options.action = Action::Version;
        options.text = versionText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("Unexpected argument \"%1\".").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption *single : {&probe, &config, &interval, &unit, &samples, &duration, &log, &format,
                                             &dataFile, &metrics}) {
        if (parser.values(*single).size() > 1)
            return invalid(QStringLiteral("--%1 is given more than once.").arg(single->names().first()));
    }
    if (parser.isSet(quiet) && parser.isSet(verbose))
        return invalid(QStringLiteral("-q and -v exclude each other."));
    if (parser.isSet(samples) && parser.isSet(duration))
        return invalid(QStringLiteral("--samples and --duration exclude each other."));

    options.action = parser.isSet(list) ? Action::List : Action::Run;
    options.verbosity = parser.isSet(quiet) ? -1 : parser.isSet(verbose) ? 1 : 0;
    options.probeSerial = parser.value(probe);
    if (parser.isSet(probe) && options.probeSerial.trimmed().isEmpty())
        return invalid(QStringLiteral("--probe needs a serial number."));
    options.configFile = parser.value(config);
    options.averaging = parser.isSet(average);
    QString problem;
    // A whole number within its range into the option's field, when the option is given.
    const auto bounded = [&](const QCommandLineOption &option, qint64 low, qint64 high, auto &field) {
        if (!parser.isSet(option))
            return true;
        qint64 number = 0;
        const QByteArray name = option.names().first().toLatin1();
        if (!wholeNumber(parser.value(option), name.constData(), low, high, &number, &problem))
            return false;
        field = static_cast<typename std::decay_t<decltype(field)>::value_type>(number);
        return true;
    };
    if (!bounded(interval, INTERVAL_MIN, INTERVAL_MAX, options.interval)
        || !bounded(samples, SAMPLES_MIN, SAMPLES_MAX, options.samples)
        || !bounded(duration, DURATION_MIN, DURATION_MAX, options.duration))
        return invalid(problem);
    if (parser.isSet(unit)) {
        const QString text = parser.value(unit).trimmed().toUpper();
        const int index = QStringList({QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("K")}).indexOf(text);
        if (index < 0)
            return invalid(QStringLiteral("--unit takes C, F or K, not \"%1\"").arg(parser.value(unit)));
        options.unit = index;
    }
    options.logFile = parser.value(log);
    options.logFormat = formatForName(options.logFile);
    if (parser.isSet(format)) {
        if (!parser.isSet(log))
            return invalid(QStringLiteral("--format needs --log."));
        const QString text = parser.value(format).trimmed().toLower();
        if (text == QLatin1String("text"))
            options.logFormat = LogFormat::Text;
        else if (text == QLatin1String("csv"))
            options.logFormat = LogFormat::Csv;
        else if (text == QLatin1String("wxnow"))
            options.logFormat = LogFormat::Wxnow;
        else
            return invalid(QStringLiteral("--format takes text, csv or wxnow, not \"%1\"").arg(parser.value(format)));
    }
    for (const QCommandLineOption *path : {&config, &log, &dataFile}) {
        if (parser.isSet(*path) && parser.value(*path).isEmpty())
            return invalid(QStringLiteral("--%1 needs a file name.").arg(path->names().first()));
    }
    options.dataFile = parser.value(dataFile);
    if (parser.isSet(metrics)) {
        MetricsServer::ListenAddress address;
        if (!MetricsServer::parseListenAddress(parser.value(metrics), &address, &problem))
            return invalid(QStringLiteral("--metrics: %1").arg(problem));
        options.metrics = address;
    }
    return options;
}

} // namespace LoggerOptions
