#pragma once

// The logger's metrics in the Prometheus text exposition format (version 0.0.4): one
// HELP and one TYPE line per metric family, then its samples. Names follow Prometheus'
// conventions: base units (temperatures always in degrees Celsius, whatever unit the
// user displays; humidity as a ratio 0…1), counters end in "_total". Every probe metric
// carries the label probe="<serial number>".
//
// A channel without a value has no sample at all: scrapers see a gap, never a marker
// number (-100000, -273.15). Needs Qt Core only.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace MetricsExposition {

// One channel's state at the last tick.
struct ChannelValue {
    bool available = false; // the probe has the channel and it is measured
    bool hasValue = false;  // a valid reading is at hand
    double value = 0;       // °C, or % for the humidity (offsets included)
};

// The temperature channels, by their label value.
enum TemperatureChannel { Internal = 0, External1 = 1, External2 = 2 };
constexpr int TEMPERATURE_CHANNEL_COUNT = 3;

struct ProbeMetrics {
    QString serialNumber;
    QString deviceType;   // "HQX01B"
    QString firmware;
    QString driver;       // the driver revision
    QString backend;      // "Simulated probes", "Library …", …
    bool connected = false;
    std::array<ChannelValue, TEMPERATURE_CHANNEL_COUNT> temperatures;
    ChannelValue humidity;
    uint64_t readings = 0;      // channel readouts attempted
    uint64_t readErrors = 0;    // readouts that failed with a driver error
    uint64_t samplesLogged = 0; // samples formed and logged
};

// "internal", "external1", "external2".
const char *channelLabel(TemperatureChannel channel);

// The label value with \, " and line feed escaped as the format asks.
QByteArray escapeLabelValue(const QString &value);

// The whole scrape answer for one probe.
QByteArray render(const ProbeMetrics &metrics);

// The content type of render's answer.
constexpr const char *CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

} // namespace MetricsExposition
