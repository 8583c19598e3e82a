#pragma once

// What the simulated probe bus simulates: the description of each probe (identity,
// channels, signals, scripted statuses, plug events), the default probe, the reader of
// the description file and the pure rules the probes follow (signals, thermistor model).

#include "device/driver/ProbeDriverTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

enum class ProbeRevision { First, B };

// Channel numbers as everywhere in the program: 1 internal temperature, 2 humidity,
// 3 thermistor TH1, 4 thermistor TH2.
enum { SimChannelCount = 4 };

// The value a channel reports on its current-value reads.
struct SimSignal {
    enum Kind { Constant, Sequence, Drift };
    Kind kind = Constant;
    double value = 0.0;        // Constant: the value; Drift: the centre
    QVector<double> values;    // Sequence: one value per read
    bool holdLast = false;     // Sequence: after the last value keep it (else start again)
    double amplitude = 0.0;    // Drift: swing around the centre
    double periodS = 1800.0;   // Drift: period of the swing in seconds
    double noise = 0.0;        // Drift: seeded noise, uniform within +-noise

    static SimSignal constant(double value);
    static SimSignal sequence(const QVector<double> &values, bool holdLast);
    static SimSignal drift(double centre, double amplitude, double periodS, double noise);
};

// Value of signal at the read with the given 0-based index, at monotonic time timeMs.
// stream selects the seeded noise and phase (see simNoiseStream).
double simSignalValue(const SimSignal &signal, qint64 readIndex, qint64 timeMs, quint64 stream);
// The noise stream of one channel of a probe with the given seed.
quint64 simNoiseStream(quint64 seed, int channel);

struct ValueRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// B-parameter model of a thermistor: R(T) = r0 * exp(beta * (1/T - 1/T0)), T in kelvin,
// t0 given in degrees Celsius.
struct ThermistorParams {
    double r0 = 10000.0;
    double t0 = 25.0;
    double beta = 3988.0;
};

// Range a probe answers for channel 1 (-40 to 125 degrees Celsius) or 2 (0 to 100 %)
// unless its description gives another.
ValueRange simDefaultRange(int channel);

// Smallest and largest parameter values a probe accepts.
ThermistorParams thermistorParamsMinimum();
ThermistorParams thermistorParamsMaximum();
bool thermistorParamsAllowed(const ThermistorParams &params);

// Highest temperature (degrees Celsius) a probe reports as a limit; the model gives
// unbounded or absurd temperatures for some parameter sets.
constexpr double kThermistorTemperatureCap = 10000.0;

// Temperature range (degrees Celsius) in which a thermistor with these parameters stays
// inside the measurable resistance span [resistanceMin, resistanceMax] (ohm): the coldest
// temperature gives resistanceMax, the hottest resistanceMin. Limits above
// kThermistorTemperatureCap, or without a finite solution, are reported as the cap.
ValueRange thermistorRange(const ThermistorParams &params, double resistanceMin, double resistanceMax);

struct SimScriptedStatus {
    int attribute = KVHQX_ATTR_CURRENT;
    qint64 read = 0;   // 1-based count of this channel's reads of that attribute
    ViStatus status = VI_SUCCESS;
};

struct SimChannelSpec {
    bool present = true;             // without a sensor, current-value reads answer "no value"
    SimSignal signal;
    std::optional<ValueRange> range; // thermistor channels: computed from the parameters when not set
    ThermistorParams thermistor;     // thermistor channels only
    QVector<SimScriptedStatus> statuses;
};

struct SimProbeSpec {
    ProbeRevision revision = ProbeRevision::B;
    QString resource;
    QString manufacturer;
    QString deviceName;
    QString serialNumber;
    QString firmwareRevision;
    QString driverRevision;
    bool plugged = true;
    quint64 seed = 1;
    double resistanceMin = 100.0;      // measurable thermistor resistance span, ohm
    double resistanceMax = 2000000.0;
    qint64 unplugAfterReads = -1;      // unplugged right after this many current-value reads
    qint64 replugAfterReads = -1;      // back after this many reads on its dead sessions
    qint64 replugAfterMs = -1;         // back this long (clock time) after being unplugged
    int initFailures = 0;              // the first inits answer an error
    int identificationFailures = 0;    // the first identification queries answer an error
    std::array<SimChannelSpec, SimChannelCount> channels; // index = channel - 1

    SimChannelSpec &channel(int number) { return channels[static_cast<size_t>(number - 1)]; }
    const SimChannelSpec &channel(int number) const { return channels[static_cast<size_t>(number - 1)]; }
};

struct SimBusSpec {
    QVector<SimProbeSpec> probes;
    int countFailuresFirst = 0; // the first device counts of the first-revision library fail
    int countFailuresB = 0;     // the same for revision B
};

// Resource string of a probe whose description names none.
QString simDefaultResource(ProbeRevision revision, const QString &serialNumber);

// A probe with every field at its default: revision B, serial "SIM%04d" (index + 1),
// indoor readings drifting slowly, a thermistor on TH1, none on TH2.
SimProbeSpec simDefaultProbe(int index = 0, quint64 seed = 1);

// The bus used when no description file is given: the default probe alone.
SimBusSpec simDefaultBus();

// Reads a probe description (JSON; see docs/simulated-probes.md). Each problem is
// appended to problems as one line. A probe with a problem is left out; when the text
// as a whole is unusable the answer is false and bus is left untouched.
bool parseSimProbeDescription(const QByteArray &json, SimBusSpec *bus, QStringList *problems);
