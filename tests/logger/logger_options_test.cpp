// The logger's command line: what each option sets, and every refusal with its message.
#include "LoggerOptions.h"

#include <gtest/gtest.h>

using namespace LoggerOptions;

namespace {

Options parseLine(const QStringList &arguments)
{
    return parse(QStringList{QStringLiteral("velmora-logger")} + arguments);
}

} // namespace

TEST(LoggerOptions, WithoutOptionsSamplesGoToStandardOutput)
{
    const Options options = parseLine({});
    EXPECT_EQ(options.action, Action::Run);
    EXPECT_TRUE(options.samplesToStandardOutput());
    EXPECT_FALSE(options.interval || options.unit || options.samples || options.duration || options.metrics);
    EXPECT_FALSE(options.averaging);
    EXPECT_EQ(options.verbosity, 0);
}

TEST(LoggerOptions, EveryOptionSetsItsValue)
{
    const Options options = parseLine({"--probe", "SIM0002", "--config", "/tmp/c.txt", "--interval", "10000",
                                       "--average", "--unit", "f", "--samples", "2", "--log", "/var/x.txt",
                                       "--format", "wxnow", "--data-file", "/var/d.txt", "--metrics",
                                       "127.0.0.1:9101", "-v"});
    ASSERT_EQ(options.action, Action::Run) << options.text.toStdString();
    EXPECT_EQ(options.probeSerial, "SIM0002");
    EXPECT_EQ(options.configFile, "/tmp/c.txt");
    EXPECT_EQ(options.interval, 10000);
    EXPECT_TRUE(options.averaging);
    EXPECT_EQ(options.unit, 1);
    EXPECT_EQ(options.samples, 2);
    EXPECT_EQ(options.logFile, "/var/x.txt");
    EXPECT_EQ(options.logFormat, LogFormat::Wxnow);
    EXPECT_EQ(options.dataFile, "/var/d.txt");
    ASSERT_TRUE(options.metrics.has_value());
    EXPECT_EQ(options.metrics->host, "127.0.0.1");
    EXPECT_EQ(options.metrics->port, 9101);
    EXPECT_EQ(options.verbosity, 1);
    EXPECT_FALSE(options.samplesToStandardOutput());

    EXPECT_EQ(parseLine({"--list", "-q"}).action, Action::List);
    EXPECT_EQ(parseLine({"--list", "-q"}).verbosity, -1);
    EXPECT_EQ(parseLine({"--duration", "360000000"}).duration, 360000000);
    EXPECT_EQ(parseLine({"--unit", "K"}).unit, 2);
    EXPECT_EQ(parseLine({"--unit", "C"}).unit, 0);
}

TEST(LoggerOptions, TheLogLayoutFollowsTheNameUnlessGiven)
{
    const struct {
        const char *name;
        LogFormat format;
    } cases[] = {{"log.txt", LogFormat::Text},       {"log.csv", LogFormat::Csv},
                 {"/a/b/LOG.CSV", LogFormat::Csv},    {"wxnow.txt", LogFormat::Wxnow},
                 {"/srv/WXNOW.TXT", LogFormat::Wxnow}, {"my-wxnow.txt", LogFormat::Text},
                 {"log", LogFormat::Text},            {"csv", LogFormat::Text}};
    for (const auto &c : cases) {
        EXPECT_EQ(formatForName(QString::fromLatin1(c.name)), c.format) << c.name;
        EXPECT_EQ(parseLine({"--log", c.name}).logFormat, c.format) << c.name;
    }
    EXPECT_EQ(parseLine({"--log", "a.csv", "--format", "text"}).logFormat, LogFormat::Text);
    EXPECT_EQ(parseLine({"--log", "a.txt", "--format", "CSV"}).logFormat, LogFormat::Csv);
}

TEST(LoggerOptions, ValuesOutsideTheirRangeAreRefusedNotClamped)
{
    const struct {
        QStringList arguments;
        const char *problem;
    } cases[] = {
        {{"--interval", "0"}, "--interval takes a whole number from 1 to 10000, not \"0\""},
        {{"--interval", "10001"}, "--interval takes a whole number from 1 to 10000, not \"10001\""},
        {{"--interval", "-5"}, "--interval takes a whole number from 1 to 10000, not \"-5\""},
        {{"--interval", "1.5"}, "--interval takes a whole number from 1 to 10000, not \"1.5\""},
        {{"--interval", "ten"}, "--interval takes a whole number from 1 to 10000, not \"ten\""},
        {{"--interval", ""}, "--interval takes a whole number from 1 to 10000, not \"\""},
        {{"--samples", "1"}, "--samples takes a whole number from 2 to 1000000, not \"1\""},
        {{"--samples", "1000001"}, "--samples takes a whole number from 2 to 1000000, not \"1000001\""},
        {{"--duration", "0"}, "--duration takes a whole number from 1 to 360000000, not \"0\""},
        {{"--duration", "360000001"}, "--duration takes a whole number from 1 to 360000000, not \"360000001\""},
        {{"--duration", "99999999999999999999"},
         "--duration takes a whole number from 1 to 360000000, not \"99999999999999999999\""},
        {{"--unit", "R"}, "--unit takes C, F or K, not \"R\""},
        {{"--unit", "celsius"}, "--unit takes C, F or K, not \"celsius\""},
        {{"--log", "x", "--format", "json"}, "--format takes text, csv or wxnow, not \"json\""},
        {{"--format", "csv"}, "--format needs --log."},
        {{"--metrics", "9101"}, "--metrics: \"9101\" is not HOST:PORT (for example 127.0.0.1:9101 or [::1]:9101)"},
        {{"--metrics", "127.0.0.1:70000"}, "--metrics: port 70000 is not between 0 and 65535"},
        {{"--samples", "10", "--duration", "60"}, "--samples and --duration exclude each other."},
        {{"-q", "-v"}, "-q and -v exclude each other."},
        {{"--interval", "5", "--interval", "6"}, "--interval is given more than once."},
        {{"--probe", ""}, "--probe needs a serial number."},
        {{"--log", ""}, "--log needs a file name."},
        {{"--data-file", ""}, "--data-file needs a file name."},
        {{"--config", ""}, "--config needs a file name."},
        {{"extra"}, "Unexpected argument \"extra\"."},
        {{"--no-such-option"}, "Unknown option 'no-such-option'."},
        {{"--interval"}, "Missing value after '--interval'."},
    };
    for (const auto &c : cases) {
        const Options options = parseLine(c.arguments);
        EXPECT_EQ(options.action, Action::Invalid) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.text, QString::fromUtf8(c.problem)) << c.arguments.join(' ').toStdString();
    }
}

TEST(LoggerOptions, HelpAndVersion)
{
    for (const char *option : {"--help", "-h"}) {
        const Options help = parseLine({option});
        EXPECT_EQ(help.action, Action::Help);
        for (const char *needed : {"--list", "--probe <SERIAL>", "--config <FILE>", "--interval <SECONDS>",
                                   "--average", "--unit <C|F|K>", "--samples <N>", "--duration <SECONDS>",
                                   "--log <FILE>", "--format <text|csv|wxnow>", "--data-file <FILE>",
                                   "--metrics <HOST:PORT>", "-q, --quiet", "-v, --verbose", "--version",
                                   "Exit codes:", "  3  an output file that cannot be written", "SIGHUP"})
            EXPECT_TRUE(help.text.contains(QLatin1String(needed))) << needed;
    }
    const Options version = parseLine({"--version"});
    EXPECT_EQ(version.action, Action::Version);
    EXPECT_TRUE(version.text.startsWith("velmora-logger ")) << version.text.toStdString();
    EXPECT_TRUE(version.text.endsWith('\n'));
}
