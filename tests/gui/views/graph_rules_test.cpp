// Pure rules of the graphs: the narrow window of a value axis, the time-axis formats
// and labels, the table's time column.
#include "views/GraphRules.h"
#include "views/QwtTimeScaleDraw.h"
#include "views/TimeAxisFormat.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>

namespace {

TEST(NarrowAxisWindow, WindowsOnTheHundredthGrid)
{
    const struct {
        double min, max, lower, upper;
    } cases[] = {
        {20.0, 20.0, 19.97, 20.02},
        {21.43, 21.46, 21.42, 21.47},
        {-5.0, -5.0, -5.02, -4.97},
        {45.0, 45.0, 44.97, 45.02},
    };
    for (const auto &c : cases) {
        const auto window = GraphRules::narrowAxisWindow(c.min, c.max);
        ASSERT_TRUE(window.has_value()) << c.min;
        EXPECT_NEAR(window->lower, c.lower, 1e-9) << c.min << " " << c.max;
        EXPECT_NEAR(window->upper, c.upper, 1e-9) << c.min << " " << c.max;
        // The data always lie inside, at least 0.0025 from either edge.
        EXPECT_GE(c.min - window->lower, 0.0025 - 1e-12);
        EXPECT_GE(window->upper - c.max, 0.0025 - 1e-12);
    }
    EXPECT_FALSE(GraphRules::narrowAxisWindow(20.0, 20.05).has_value());
    EXPECT_TRUE(GraphRules::narrowAxisWindow(20.0, 20.049).has_value());
}

// Every two-decimal value of a span is counted as the hundredths it shows, and back.
TEST(ManualRange, StepsAreTheShownHundredths)
{
    for (int h = -20000; h <= 100000; ++h) {
        const double shown = QString::number(h / 100.0, 'f', 2).toDouble();
        ASSERT_EQ(GraphRules::toSteps(shown, 2), h) << h;
        ASSERT_EQ(GraphRules::fromSteps(h, 2), shown) << h;
        // A sum that misses the hundredth by a rounding error still counts as it.
        ASSERT_EQ(GraphRules::toSteps((h - 5) / 100.0 + 0.05, 2), h) << h;
    }
    EXPECT_EQ(GraphRules::toSteps(2147480000.0, 0), 2147480000);
}

TEST(ManualRange, TheEditedBoundGivesWayAndBothStayInTheirBoxes)
{
    const GraphRules::StepRange lowerBox{-20000, 99900}, upperBox{-20000, 100000};
    for (qint64 other = 1900; other <= 2100; ++other) {
        for (qint64 typed = other - 20; typed <= other + 20; ++typed) {
            const GraphRules::StepRange up = GraphRules::separateBounds({other, typed}, 5, false, lowerBox, upperBox);
            ASSERT_EQ(up.lower, other);
            ASSERT_EQ(up.upper, qMax(typed, other + 5));
            const GraphRules::StepRange down = GraphRules::separateBounds({typed, other}, 5, true, lowerBox, upperBox);
            ASSERT_EQ(down.upper, other);
            ASSERT_EQ(down.lower, qMin(typed, other - 5));
        }
    }
    // At the limits of the edited box the other bound moves.
    const struct {
        GraphRules::StepRange range;
        bool lowerEdited;
        GraphRules::StepRange expected;
    } cases[] = {
        {{99900, 99900}, true, {99895, 99900}},
        {{99900, 100000}, false, {99900, 100000}},
        {{99900, 99902}, false, {99900, 99905}},
        {{99950, 99960}, false, {99900, 99960}}, // a minimum beyond its box is taken in
        {{-20000, -20000}, false, {-20000, -19995}},
        {{-19998, -20000}, true, {-20000, -19995}},
        {{0, 200000}, true, {0, 100000}},
    };
    for (const auto &c : cases) {
        const GraphRules::StepRange r = GraphRules::separateBounds(c.range, 5, c.lowerEdited, lowerBox, upperBox);
        EXPECT_EQ(r.lower, c.expected.lower) << c.range.lower << " " << c.range.upper;
        EXPECT_EQ(r.upper, c.expected.upper) << c.range.lower << " " << c.range.upper;
    }
}

TEST(TimeAxisFormat, FormatAndCodeFollowTheUpperBound)
{
    const struct {
        int mode;
        double upper;
        bool today;
        const char *format;
        int code;
    } cases[] = {
        {TimeInSeconds, 9.99, true, "sss", 1},
        {TimeInSeconds, 10.0, true, "ssssss", 2},
        {TimeAsClock, 599.9, true, "m:ss", 12},
        {TimeAsClock, 600.0, true, "mm:ss", 13},
        {TimeAsClock, 3599.0, true, "mm:ss", 13},
        {TimeAsClock, 3600.0, true, "h:mm:ss", 14},
        {TimeAsClock, 35999.0, true, "h:mm:ss", 14},
        {TimeAsClock, 36000.0, true, "hh:mm:ss", 15},
        {TimeAsTimestamp, 5.0, true, "hh:mm:ss", 20},
        {TimeAsTimestamp, 5.0, false, "yyyy-MM-dd hh:mm:ss", 21},
        {7, 5.0, true, "", 15},
    };
    for (const auto &c : cases) {
        const TimeAxisFormat::Choice choice = TimeAxisFormat::choose(c.mode, c.upper, c.today);
        EXPECT_EQ(choice.format, QString::fromLatin1(c.format)) << c.mode << " " << c.upper;
        EXPECT_EQ(choice.code, c.code) << c.mode << " " << c.upper;
    }
    EXPECT_EQ(TimeAxisFormat::axisTitle(TimeInSeconds, true), QStringLiteral("Time [s]"));
    EXPECT_EQ(TimeAxisFormat::axisTitle(TimeAsClock, false), QStringLiteral("Time [hh:mm:ss]"));
    EXPECT_EQ(TimeAxisFormat::axisTitle(TimeAsTimestamp, true), QStringLiteral("Time [hh:mm:ss]"));
    EXPECT_EQ(TimeAxisFormat::axisTitle(TimeAsTimestamp, false), QStringLiteral("Time [YYYY-MM-DD hh:mm:ss]"));
}

TEST(TimeAxisFormat, ElapsedLabels)
{
    const QDateTime base(QDate(2015, 3, 2), QTime(14, 0, 0));
    const struct {
        const char *format;
        double v;
        const char *label;
    } cases[] = {
        {"sss", 7.5, "7.5"},       {"sss", 9.99, "10.0"},       {"ssssss", 120.0, "120"},
        {"ssssss", 9.99, "10"},    {"m:ss", 125.0, "2:05"},     {"m:ss", 125.9, "2:05"},
        {"mm:ss", 600.0, "10:00"}, {"h:mm:ss", 3600.0, "1:00:00"}, {"hh:mm:ss", 36000.0, "10:00:00"},
        {"hh:mm:ss", 90000.0, "1d 01:00:00"}, {"hh:mm:ss", 93605.0, "1d 02:00:05"},
        {"hh:mm:ss", 86399.0, "23:59:59"},    {"hh:mm:ss", 2 * 86400.0 + 1, "2d 00:00:01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TimeAxisFormat::label(QString::fromLatin1(c.format), c.v, false, base), QString::fromLatin1(c.label))
            << c.format << " " << c.v;
    }
    QwtTimeScaleDraw draw(QStringLiteral("ssssss"));
    EXPECT_EQ(draw.label(120.0).text(), QStringLiteral("120"));
    draw.setFormat(QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(draw.label(90000.0).text(), QStringLiteral("1d 01:00:00"));
}

TEST(TimeAxisFormat, TimestampLabelsAcrossMidnightCarryTheDate)
{
    QwtTimeScaleDraw draw(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    draw.setBaseDateTime(QDate(2015, 3, 2), QTime(23, 30, 0));
    draw.setTimestampMode(true);
    EXPECT_EQ(draw.label(0.0).text(), QStringLiteral("2015-03-02 23:30:00"));
    EXPECT_EQ(draw.label(1799.9).text(), QStringLiteral("2015-03-02 23:59:59"));
    EXPECT_EQ(draw.label(1800.0).text(), QStringLiteral("2015-03-03 00:00:00"));
    EXPECT_EQ(draw.label(3600.0).text(), QStringLiteral("2015-03-03 00:30:00"));
    draw.setFormat(QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(draw.label(3600.0).text(), QStringLiteral("00:30:00"));
}

// Runs f with the process time zone set to tz, then restores it.
template <typename F>
void inTimeZone(const char *tz, F f)
{
    const QByteArray previous = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", tz);
    tzset();
    f();
    if (had)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(TimeAxisFormat, ElapsedLabelsAreTheSameInEveryTimeZone)
{
    const double values[] = {0.0, 125.0, 3600.0, 7322.0, 86399.0, 90061.0};
    const char *const formats[] = {"m:ss", "mm:ss", "h:mm:ss", "hh:mm:ss"};
    const QDateTime base(QDate(2026, 3, 29), QTime(1, 30, 0));
    QStringList reference;
    inTimeZone("UTC", [&] {
        for (const char *f : formats)
            for (double v : values) {
                reference << TimeAxisFormat::label(QString::fromLatin1(f), v, false, base);
                reference << TimeAxisFormat::tableTime(TimeAsClock, v, base);
            }
    });
    for (const char *tz : {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"}) {
        inTimeZone(tz, [&] {
            QStringList labels;
            for (const char *f : formats)
                for (double v : values) {
                    labels << TimeAxisFormat::label(QString::fromLatin1(f), v, false, base);
                    labels << TimeAxisFormat::tableTime(TimeAsClock, v, base);
                }
            EXPECT_EQ(labels, reference) << tz;
        });
    }
}

TEST(ValueTableTime, ColumnTextsOfTheThreeModes)
{
    const QDateTime start(QDate(2015, 3, 2), QTime(23, 30, 0));
    EXPECT_EQ(TimeAxisFormat::tableTime(TimeInSeconds, 125.0, start), QStringLiteral("125"));
    EXPECT_EQ(TimeAxisFormat::tableTime(TimeAsClock, 125.0, start), QStringLiteral("0d  00:02:05"));
    EXPECT_EQ(TimeAxisFormat::tableTime(TimeAsClock, 90061.0, start), QStringLiteral("1d  01:01:01"));
    EXPECT_EQ(TimeAxisFormat::tableTime(TimeAsTimestamp, 3600.0, start), QStringLiteral("2015-03-03  00:30:00"));
}

} // namespace
