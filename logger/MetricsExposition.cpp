#include "MetricsExposition.h"

#include <cmath>

namespace MetricsExposition {

namespace {

// Shortest text that reads back as the same double.
QByteArray number(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    for (int precision = 15; precision < 17; ++precision) {
        const QByteArray text = QByteArray::number(value, 'g', precision);
        if (text.toDouble() == value)
            return text;
    }
    return QByteArray::number(value, 'g', 17);
}

class Writer {
public:
    explicit Writer(const ProbeMetrics &metrics) : m_probe("probe=\"" + escapeLabelValue(metrics.serialNumber) + '"') {}

    void family(const char *name, const char *type, const char *help)
    {
        m_text += QByteArrayLiteral("# HELP ") + name + ' ' + help + '\n';
        m_text += QByteArrayLiteral("# TYPE ") + name + ' ' + type + '\n';
    }
    // A sample with the probe label and, when given, one more label.
    void probeSample(const char *name, const QByteArray &value, const char *label = nullptr,
                     const QByteArray &labelValue = {})
    {
        m_text += name;
        m_text += '{' + m_probe;
        if (label != nullptr)
            m_text += QByteArrayLiteral(",") + label + "=\"" + labelValue + '"';
        m_text += "} " + value + '\n';
    }
    void probeInfo(const ProbeMetrics &metrics)
    {
        m_text += QByteArrayLiteral("velmora_probe_info{") + m_probe
                  + ",device_type=\"" + escapeLabelValue(metrics.deviceType)
                  + "\",firmware=\"" + escapeLabelValue(metrics.firmware)
                  + "\",driver=\"" + escapeLabelValue(metrics.driver)
                  + "\",backend=\"" + escapeLabelValue(metrics.backend) + "\"} 1\n";
    }
    QByteArray text() const { return m_text; }

private:
    QByteArray m_probe;
    QByteArray m_text;
};

const TemperatureChannel kTemperatureChannels[] = {Internal, External1, External2};

} // namespace

const char *channelLabel(TemperatureChannel channel)
{
    switch (channel) {
    case Internal:
        return "internal";
    case External1:
        return "external1";
    case External2:
        return "external2";
    }
    return "internal";
}

QByteArray escapeLabelValue(const QString &value)
{
    QByteArray escaped;
    const QByteArray utf8 = value.toUtf8();
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

QByteArray render(const ProbeMetrics &metrics)
{
    Writer out(metrics);
    out.family("velmora_probe_connected", "gauge", "1 while the probe is connected, 0 while it is away.");
    out.probeSample("velmora_probe_connected", metrics.connected ? "1" : "0");

    out.family("velmora_probe_info", "gauge", "Identity of the probe; the value is always 1.");
    out.probeInfo(metrics);

    out.family("velmora_channel_available", "gauge",
               "1 when the probe has the channel and it is measured, else 0.");
    for (const TemperatureChannel channel : kTemperatureChannels)
        out.probeSample("velmora_channel_available", metrics.temperatures[channel].available ? "1" : "0",
                        "channel", channelLabel(channel));
    out.probeSample("velmora_channel_available", metrics.humidity.available ? "1" : "0", "channel",
                    "humidity");

    out.family("velmora_temperature_celsius", "gauge",
               "Last temperature reading in degrees Celsius, with the user's offset; absent without a valid reading.");
    for (const TemperatureChannel channel : kTemperatureChannels) {
        const ChannelValue &value = metrics.temperatures[channel];
        if (metrics.connected && value.available && value.hasValue)
            out.probeSample("velmora_temperature_celsius", number(value.value), "channel", channelLabel(channel));
    }

    out.family("velmora_relative_humidity_ratio", "gauge",
               "Last relative humidity reading as a ratio from 0 to 1, with the user's offset; absent without a valid reading.");
    if (metrics.connected && metrics.humidity.available && metrics.humidity.hasValue)
        out.probeSample("velmora_relative_humidity_ratio", number(metrics.humidity.value / 100.0));

    out.family("velmora_readings_total", "counter", "Channel readouts attempted.");
    out.probeSample("velmora_readings_total", QByteArray::number(static_cast<qulonglong>(metrics.readings)));
    out.family("velmora_read_errors_total", "counter", "Channel readouts that failed with a driver error.");
    out.probeSample("velmora_read_errors_total", QByteArray::number(static_cast<qulonglong>(metrics.readErrors)));
    out.family("velmora_samples_logged_total", "counter", "Samples formed and logged.");
    out.probeSample("velmora_samples_logged_total",
                    QByteArray::number(static_cast<qulonglong>(metrics.samplesLogged)));
    return out.text();
}

} // namespace MetricsExposition
