// The logger's scrape answer: what Prometheus reads from it, and that Prometheus' own
// checker (promtool) accepts it for every state a probe can be in.
#include "MetricsExposition.h"

#include <QByteArrayList>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace MetricsExposition;

namespace {

ProbeMetrics connectedProbe()
{
    ProbeMetrics m;
    m.serialNumber = QStringLiteral("SIM0001");
    m.deviceType = QStringLiteral("HQX01B");
    m.firmware = QStringLiteral("2.1");
    m.driver = QStringLiteral("1.4.0");
    m.backend = QStringLiteral("Simulated probes");
    m.connected = true;
    m.temperatures[Internal] = {true, true, 22.85};
    m.temperatures[External1] = {true, true, -5.5};
    m.temperatures[External2] = {false, false, 0};
    m.humidity = {true, true, 45.12};
    m.readings = 1234;
    m.readErrors = 2;
    m.samplesLogged = 300;
    return m;
}

// The sample lines (no comments) of an answer.
QByteArrayList samples(const QByteArray &text)
{
    QByteArrayList lines;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << line;
    }
    return lines;
}

// What promtool says of an answer; empty when it accepts it.
std::string promtoolProblems(const QByteArray &text)
{
    QProcess promtool;
    promtool.start(QStringLiteral(VELMORA_PROMTOOL), {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted(10000))
        return "promtool did not start";
    promtool.write(text);
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(30000))
        return "promtool did not finish";
    if (promtool.exitStatus() == QProcess::NormalExit && promtool.exitCode() == 0)
        return {};
    return (promtool.readAllStandardOutput() + promtool.readAllStandardError()).toStdString();
}

} // namespace

TEST(MetricsExposition, AConnectedProbeInBaseUnitsWithItsLabels)
{
    const QByteArrayList lines = samples(render(connectedProbe()));
    const QByteArrayList expected = {
        R"(velmora_probe_connected{probe="SIM0001"} 1)",
        R"(velmora_probe_info{probe="SIM0001",device_type="HQX01B",firmware="2.1",driver="1.4.0",backend="Simulated probes"} 1)",
        R"(velmora_channel_available{probe="SIM0001",channel="internal"} 1)",
        R"(velmora_channel_available{probe="SIM0001",channel="external1"} 1)",
        R"(velmora_channel_available{probe="SIM0001",channel="external2"} 0)",
        R"(velmora_channel_available{probe="SIM0001",channel="humidity"} 1)",
        R"(velmora_temperature_celsius{probe="SIM0001",channel="internal"} 22.85)",
        R"(velmora_temperature_celsius{probe="SIM0001",channel="external1"} -5.5)",
        R"(velmora_relative_humidity_ratio{probe="SIM0001"} 0.4512)",
        R"(velmora_readings_total{probe="SIM0001"} 1234)",
        R"(velmora_read_errors_total{probe="SIM0001"} 2)",
        R"(velmora_samples_logged_total{probe="SIM0001"} 300)",
    };
    EXPECT_EQ(lines, expected) << render(connectedProbe()).toStdString();
}

TEST(MetricsExposition, EveryFamilyHasItsHelpAndType)
{
    const QByteArray text = render(connectedProbe());
    const struct {
        const char *name;
        const char *type;
    } families[] = {{"velmora_probe_connected", "gauge"},      {"velmora_probe_info", "gauge"},
                    {"velmora_channel_available", "gauge"},    {"velmora_temperature_celsius", "gauge"},
                    {"velmora_relative_humidity_ratio", "gauge"}, {"velmora_readings_total", "counter"},
                    {"velmora_read_errors_total", "counter"},  {"velmora_samples_logged_total", "counter"}};
    for (const auto &f : families) {
        EXPECT_TRUE(text.contains(QByteArray("# HELP ") + f.name + ' ')) << f.name;
        EXPECT_TRUE(text.contains(QByteArray("# TYPE ") + f.name + ' ' + f.type + '\n')) << f.name;
    }
    EXPECT_TRUE(text.contains("offset")) << "HELP says values include the user's offsets";
}

TEST(MetricsExposition, AChannelWithoutAValueHasNoSample)
{
    struct Case {
        const char *name;
        void (*change)(ProbeMetrics &);
        int temperatureSamples;
        int humiditySamples;
    };
    const Case cases[] = {
        {"all values", [](ProbeMetrics &) {}, 2, 1},
        {"no reading yet", [](ProbeMetrics &m) { m.temperatures[Internal].hasValue = false; }, 1, 1},
        {"humidity not measured", [](ProbeMetrics &m) { m.humidity.available = false; }, 2, 0},
        {"probe away", [](ProbeMetrics &m) { m.connected = false; }, 0, 0},
    };
    for (const Case &c : cases) {
        ProbeMetrics m = connectedProbe();
        c.change(m);
        const QByteArray text = render(m);
        int temperatures = 0;
        int humidities = 0;
        for (const QByteArray &line : samples(text)) {
            temperatures += line.startsWith("velmora_temperature_celsius{") ? 1 : 0;
            humidities += line.startsWith("velmora_relative_humidity_ratio{") ? 1 : 0;
            EXPECT_FALSE(line.endsWith(" -100000") || line.endsWith(" -273.15")) << c.name << ": " << line.constData();
        }
        EXPECT_EQ(temperatures, c.temperatureSamples) << c.name;
        EXPECT_EQ(humidities, c.humiditySamples) << c.name;
        EXPECT_EQ(promtoolProblems(text), "") << c.name;
    }
}

TEST(MetricsExposition, NumbersReadBackAsTheSameValue)
{
    const double values[] = {0.0,    -0.0,    22.85,  -40.0,  125.0,     999.0,  -273.14, 0.1 + 0.2,
                             1e-7,   123456789.125, 1e21, std::numeric_limits<double>::min()};
    for (const double v : values) {
        ProbeMetrics m = connectedProbe();
        m.temperatures[Internal].value = v;
        const QByteArray line = samples(render(m)).at(6);
        const QByteArray number = line.mid(line.lastIndexOf(' ') + 1);
        EXPECT_EQ(number.toDouble(), v) << line.constData();
        EXPECT_LE(number.size(), 24) << line.constData();
    }
}

TEST(MetricsExposition, LabelValuesAreEscaped)
{
    const struct {
        QString value;
        QByteArray escaped;
    } cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("back\\slash"), "back\\\\slash"},
        {QStringLiteral("a \"quoted\" name"), "a \\\"quoted\\\" name"},
        {QStringLiteral("two\nlines"), "two\\nlines"},
        {QStringLiteral("bme280 on i2c-1 \u00B0C"), "bme280 on i2c-1 \xC2\xB0" "C"},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeLabelValue(c.value), c.escaped) << c.value.toStdString();

    ProbeMetrics m = connectedProbe();
    m.serialNumber = QStringLiteral("i2c-1/1-0076");
    m.backend = QStringLiteral("Library \"/opt/x\\y\"\nsecond line");
    EXPECT_EQ(promtoolProblems(render(m)), "");
}
