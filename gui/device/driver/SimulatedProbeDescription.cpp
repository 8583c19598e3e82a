#include "device/driver/SimulatedProbeDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKelvinOffset = 273.15;

quint64 mix64(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [0, 1), a pure function of x.
double unitInterval(quint64 x)
{
    return static_cast<double>(mix64(x) >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace

SimSignal SimSignal::constant(double value)
{
    SimSignal s;
    s.kind = Constant;
    s.value = value;
    return s;
}

SimSignal SimSignal::sequence(const QVector<double> &values, bool holdLast)
{
    SimSignal s;
    s.kind = Sequence;
    s.values = values;
    s.holdLast = holdLast;
    return s;
}

SimSignal SimSignal::drift(double centre, double amplitude, double periodS, double noise)
{
    SimSignal s;
    s.kind = Drift;
    s.value = centre;
    s.amplitude = amplitude;
    s.periodS = periodS;
    s.noise = noise;
    return s;
}

quint64 simNoiseStream(quint64 seed, int channel)
{
    return mix64(mix64(seed) ^ static_cast<quint64>(channel));
}

double simSignalValue(const SimSignal &signal, qint64 readIndex, qint64 timeMs, quint64 stream)
{
    switch (signal.kind) {
    case SimSignal::Constant:
        return signal.value;
    case SimSignal::Sequence: {
        const qint64 n = signal.values.size();
        if (n == 0)
            return 0.0;
        const qint64 i = signal.holdLast ? std::min(readIndex, n - 1) : readIndex % n;
        return signal.values[static_cast<int>(i)];
    }
    case SimSignal::Drift: {
        const double phase = 2.0 * kPi * unitInterval(stream);
        double swing = 0.0;
        if (signal.periodS > 0.0)
            swing = signal.amplitude
                * std::sin(2.0 * kPi * static_cast<double>(timeMs) / (signal.periodS * 1000.0) + phase);
        const double noise = signal.noise * (2.0 * unitInterval(stream ^ mix64(static_cast<quint64>(readIndex) + 1)) - 1.0);
        // The probe resolves a hundredth of a degree or percent.
        return std::round((signal.value + swing + noise) * 100.0) / 100.0;
    }
    }
    return 0.0;
}

ValueRange simDefaultRange(int channel)
{
    return channel == 2 ? ValueRange{0.0, 100.0} : ValueRange{-40.0, 125.0};
}

ThermistorParams thermistorParamsMinimum()
{
    return ThermistorParams{50.0, -50.0, 1000.0};
}

ThermistorParams thermistorParamsMaximum()
{
    return ThermistorParams{250000.0, 150.0, 10000.0};
}

bool thermistorParamsAllowed(const ThermistorParams &p)
{
    const ThermistorParams lo = thermistorParamsMinimum();
    const ThermistorParams hi = thermistorParamsMaximum();
    // Written so that NaN fails every comparison.
    return p.r0 >= lo.r0 && p.r0 <= hi.r0 && p.t0 >= lo.t0 && p.t0 <= hi.t0 && p.beta >= lo.beta
        && p.beta <= hi.beta;
}

ValueRange thermistorRange(const ThermistorParams &params, double resistanceMin, double resistanceMax)
{
    // Solving the model for T: 1/T = 1/T0 + ln(R/R0)/B.
    const double t0K = params.t0 + kKelvinOffset;
    auto temperatureAt = [&](double resistance) {
        const double inverse = 1.0 / t0K + std::log(resistance / params.r0) / params.beta;
        if (!(inverse > 0.0) || !std::isfinite(inverse))
            return kThermistorTemperatureCap;
        return std::min(1.0 / inverse - kKelvinOffset, kThermistorTemperatureCap);
    };
    return ValueRange{temperatureAt(resistanceMax), temperatureAt(resistanceMin)};
}

QString simDefaultResource(ProbeRevision revision, const QString &serialNumber)
{
    return revision == ProbeRevision::First ? QStringLiteral("USB0::0x7F3C::0x80F0::%1::INSTR").arg(serialNumber)
                                            : QStringLiteral("USB::0x7F3C::0x80F8::%1::RAW").arg(serialNumber);
}

namespace {

QString defaultDeviceName(ProbeRevision revision)
{
    return revision == ProbeRevision::First ? QStringLiteral("HQX01 (simulated)")
                                            : QStringLiteral("HQX01B (simulated)");
}

} // namespace

SimProbeSpec simDefaultProbe(int index, quint64 seed)
{
    SimProbeSpec p;
    p.revision = ProbeRevision::B;
    p.serialNumber = QStringLiteral("SIM%1").arg(index + 1, 4, 10, QLatin1Char('0'));
    p.resource = simDefaultResource(p.revision, p.serialNumber);
    p.manufacturer = QStringLiteral("Simulated Probe");
    p.deviceName = defaultDeviceName(p.revision);
    p.firmwareRevision = QStringLiteral("1.00 (simulated)");
    p.driverRevision = QStringLiteral("1.0.0 (simulated)");
    p.seed = seed;

    // Indoor air: about 21 to 23 degrees Celsius, 40 to 50 % relative humidity.
    p.channel(1).signal = SimSignal::drift(22.0, 1.0, 1800.0, 0.05);
    p.channel(1).range = simDefaultRange(1);
    p.channel(2).signal = SimSignal::drift(45.0, 5.0, 2700.0, 0.3);
    p.channel(2).range = simDefaultRange(2);
    // TH1 outside, a few degrees cooler; no thermistor on TH2.
    p.channel(3).signal = SimSignal::drift(17.0, 3.0, 3600.0, 0.05);
    p.channel(4).present = false;
    p.channel(4).signal = SimSignal::constant(0.0);
    return p;
}

SimBusSpec simDefaultBus()
{
    SimBusSpec bus;
    bus.probes.append(simDefaultProbe());
    return bus;
}

// ---------------------------------------------------------------------------
// Reading the description file.

namespace {

// Collects problems, each prefixed with where in the description it was found.
class DescriptionReader
{
public:
    explicit DescriptionReader(QStringList *problems) : m_problems(problems) {}

    bool failed() const { return m_failed; }
    void clearFailure() { m_failed = false; }

    void fail(const QString &path, const QString &message)
    {
        m_failed = true;
        if (m_problems)
            m_problems->append(path.isEmpty() ? message : path + QStringLiteral(": ") + message);
    }

    void checkKeys(const QJsonObject &object, const QStringList &allowed, const QString &path)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!allowed.contains(it.key()))
                fail(join(path, it.key()), QStringLiteral("unknown key"));
        }
    }

    static QString join(const QString &path, const QString &key)
    {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    void readString(const QJsonObject &o, const QString &key, const QString &path, QString *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        if (!v.isString())
            return fail(join(path, key), QStringLiteral("expected a text"));
        *out = v.toString();
    }

    void readBool(const QJsonObject &o, const QString &key, const QString &path, bool *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        if (!v.isBool())
            return fail(join(path, key), QStringLiteral("expected true or false"));
        *out = v.toBool();
    }

    void readNumber(const QJsonObject &o, const QString &key, const QString &path, double *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        if (!v.isDouble())
            return fail(join(path, key), QStringLiteral("expected a number"));
        *out = v.toDouble();
    }

    // A whole number of at least minimum.
    template <typename Int>
    void readInteger(const QJsonObject &o, const QString &key, const QString &path, qint64 minimum, Int *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!v.isDouble() || d != std::floor(d) || d < static_cast<double>(minimum) || d > 9.0e15)
            return fail(join(path, key), QStringLiteral("expected a whole number of at least %1").arg(minimum));
        *out = static_cast<Int>(d);
    }

    // A driver status: a number or a text such as "0x3FFC0903", unsigned 32 bits or
    // negative signed 32 bits.
    bool readStatus(const QJsonValue &v, const QString &path, ViStatus *out)
    {
        qint64 value = 0;
        bool ok = false;
        if (v.isString()) {
            value = v.toString().trimmed().toLongLong(&ok, 0);
        } else if (v.isDouble()) {
            const double d = v.toDouble();
            ok = d == std::floor(d) && std::fabs(d) < 1.0e12;
            value = ok ? static_cast<qint64>(d) : 0;
        }
        if (!ok || value > 0xFFFFFFFFll || value < std::numeric_limits<qint32>::min()) {
            fail(path, QStringLiteral("expected a status such as \"0x3FFC0903\""));
            return false;
        }
        *out = static_cast<ViStatus>(static_cast<quint32>(value));
        return true;
    }

    void readRange(const QJsonObject &o, const QString &key, const QString &path, std::optional<ValueRange> *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        const QString here = join(path, key);
        if (!v.isObject())
            return fail(here, QStringLiteral("expected an object with minimum and maximum"));
        const QJsonObject r = v.toObject();
        checkKeys(r, {QStringLiteral("minimum"), QStringLiteral("maximum")}, here);
        if (!r.value(QStringLiteral("minimum")).isDouble() || !r.value(QStringLiteral("maximum")).isDouble())
            return fail(here, QStringLiteral("minimum and maximum must both be numbers"));
        *out = ValueRange{r.value(QStringLiteral("minimum")).toDouble(), r.value(QStringLiteral("maximum")).toDouble()};
    }

    void readSignal(const QJsonValue &v, const QString &path, SimSignal *out)
    {
        if (v.isDouble()) {
            *out = SimSignal::constant(v.toDouble());
            return;
        }
        if (v.isArray()) {
            QVector<double> values;
            if (readValues(v, path, &values))
                *out = SimSignal::sequence(values, false);
            return;
        }
        if (!v.isObject())
            return fail(path, QStringLiteral("expected a number, a list of numbers or an object"));
        const QJsonObject o = v.toObject();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("constant")) {
            checkKeys(o, {QStringLiteral("kind"), QStringLiteral("value")}, path);
            if (!o.value(QStringLiteral("value")).isDouble())
                return fail(join(path, QStringLiteral("value")), QStringLiteral("expected a number"));
            *out = SimSignal::constant(o.value(QStringLiteral("value")).toDouble());
        } else if (kind == QLatin1String("values")) {
            checkKeys(o, {QStringLiteral("kind"), QStringLiteral("values"), QStringLiteral("after")}, path);
            QVector<double> values;
            if (!readValues(o.value(QStringLiteral("values")), join(path, QStringLiteral("values")), &values))
                return;
            const QString after = o.value(QStringLiteral("after")).toString(QStringLiteral("cycle"));
            if (after != QLatin1String("cycle") && after != QLatin1String("hold"))
                return fail(join(path, QStringLiteral("after")), QStringLiteral("expected \"cycle\" or \"hold\""));
            *out = SimSignal::sequence(values, after == QLatin1String("hold"));
        } else if (kind == QLatin1String("drift")) {
            checkKeys(o,
                      {QStringLiteral("kind"), QStringLiteral("centre"), QStringLiteral("amplitude"),
                       QStringLiteral("period"), QStringLiteral("noise")},
                      path);
            SimSignal s = SimSignal::drift(0.0, 0.0, 1800.0, 0.0);
            if (!o.value(QStringLiteral("centre")).isDouble())
                return fail(join(path, QStringLiteral("centre")), QStringLiteral("expected a number"));
            readNumber(o, QStringLiteral("centre"), path, &s.value);
            readNumber(o, QStringLiteral("amplitude"), path, &s.amplitude);
            readNumber(o, QStringLiteral("period"), path, &s.periodS);
            readNumber(o, QStringLiteral("noise"), path, &s.noise);
            if (!(s.periodS > 0.0))
                return fail(join(path, QStringLiteral("period")), QStringLiteral("must be above 0 seconds"));
            *out = s;
        } else {
            fail(join(path, QStringLiteral("kind")), QStringLiteral("expected \"constant\", \"values\" or \"drift\""));
        }
    }

    void readChannel(const QJsonValue &v, int number, const QString &path, SimChannelSpec *out)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("expected an object"));
        const QJsonObject o = v.toObject();
        const bool thermistorChannel = number >= 3;
        QStringList allowed{QStringLiteral("present"), QStringLiteral("signal"), QStringLiteral("range"),
                            QStringLiteral("statuses")};
        if (thermistorChannel)
            allowed << QStringLiteral("thermistor");
        checkKeys(o, allowed, path);
        // A channel given a signal has a sensor unless it says otherwise.
        if (o.contains(QStringLiteral("signal"))) {
            out->present = true;
            readSignal(o.value(QStringLiteral("signal")), join(path, QStringLiteral("signal")), &out->signal);
        }
        readBool(o, QStringLiteral("present"), path, &out->present);
        readRange(o, QStringLiteral("range"), path, &out->range);
        if (thermistorChannel && o.contains(QStringLiteral("thermistor")))
            readThermistor(o.value(QStringLiteral("thermistor")), join(path, QStringLiteral("thermistor")),
                           &out->thermistor);
        if (o.contains(QStringLiteral("statuses")))
            readStatuses(o.value(QStringLiteral("statuses")), join(path, QStringLiteral("statuses")),
                         &out->statuses);
    }

    void readProbe(const QJsonObject &o, const QString &path, SimProbeSpec *p)
    {
        checkKeys(o,
                  {QStringLiteral("revision"), QStringLiteral("resource"), QStringLiteral("manufacturer"),
                   QStringLiteral("deviceName"), QStringLiteral("serialNumber"), QStringLiteral("firmwareRevision"),
                   QStringLiteral("driverRevision"), QStringLiteral("plugged"), QStringLiteral("seed"),
                   QStringLiteral("resistanceSpan"), QStringLiteral("unplugAfterReads"),
                   QStringLiteral("replugAfterReads"), QStringLiteral("replugAfterMs"),
                   QStringLiteral("initFailures"), QStringLiteral("identificationFailures"),
                   QStringLiteral("channels")},
                  path);
        const QJsonValue revision = o.value(QStringLiteral("revision"));
        if (revision == QJsonValue(QStringLiteral("first")))
            p->revision = ProbeRevision::First;
        else if (revision == QJsonValue(QStringLiteral("B")) || revision.isUndefined())
            p->revision = ProbeRevision::B;
        else
            fail(join(path, QStringLiteral("revision")), QStringLiteral("expected \"first\" or \"B\""));
        p->deviceName = defaultDeviceName(p->revision);

        readString(o, QStringLiteral("serialNumber"), path, &p->serialNumber);
        p->resource = simDefaultResource(p->revision, p->serialNumber);
        readString(o, QStringLiteral("resource"), path, &p->resource);
        readString(o, QStringLiteral("manufacturer"), path, &p->manufacturer);
        readString(o, QStringLiteral("deviceName"), path, &p->deviceName);
        readString(o, QStringLiteral("firmwareRevision"), path, &p->firmwareRevision);
        readString(o, QStringLiteral("driverRevision"), path, &p->driverRevision);
        if (p->resource.isEmpty())
            fail(join(path, QStringLiteral("resource")), QStringLiteral("must not be empty"));
        readBool(o, QStringLiteral("plugged"), path, &p->plugged);
        readInteger(o, QStringLiteral("seed"), path, 0, &p->seed);
        readInteger(o, QStringLiteral("unplugAfterReads"), path, 1, &p->unplugAfterReads);
        readInteger(o, QStringLiteral("replugAfterReads"), path, 1, &p->replugAfterReads);
        readInteger(o, QStringLiteral("replugAfterMs"), path, 0, &p->replugAfterMs);
        readInteger(o, QStringLiteral("initFailures"), path, 0, &p->initFailures);
        readInteger(o, QStringLiteral("identificationFailures"), path, 0, &p->identificationFailures);

        if (o.contains(QStringLiteral("resistanceSpan"))) {
            std::optional<ValueRange> span;
            readRange(o, QStringLiteral("resistanceSpan"), path, &span);
            if (span && !(span->minimum > 0.0 && span->maximum > span->minimum))
                fail(join(path, QStringLiteral("resistanceSpan")), QStringLiteral("needs 0 < minimum < maximum"));
            else if (span) {
                p->resistanceMin = span->minimum;
                p->resistanceMax = span->maximum;
            }
        }

        const QJsonValue channels = o.value(QStringLiteral("channels"));
        if (channels.isUndefined())
            return;
        const QString channelsPath = join(path, QStringLiteral("channels"));
        if (!channels.isObject())
            return fail(channelsPath, QStringLiteral("expected an object"));
        static const QStringList names{QStringLiteral("temperature"), QStringLiteral("humidity"),
                                       QStringLiteral("th1"), QStringLiteral("th2")};
        const QJsonObject c = channels.toObject();
        checkKeys(c, names, channelsPath);
        for (int number = 1; number <= SimChannelCount; ++number) {
            const QString name = names[number - 1];
            if (c.contains(name))
                readChannel(c.value(name), number, join(channelsPath, name), &p->channel(number));
        }
    }

private:
    bool readValues(const QJsonValue &v, const QString &path, QVector<double> *out)
    {
        const QJsonArray array = v.toArray();
        if (!v.isArray() || array.isEmpty()) {
            fail(path, QStringLiteral("expected a list of at least one number"));
            return false;
        }
        for (const QJsonValue &item : array) {
            if (!item.isDouble()) {
                fail(path, QStringLiteral("expected a list of numbers"));
                return false;
            }
            out->append(item.toDouble());
        }
        return true;
    }

    void readThermistor(const QJsonValue &v, const QString &path, ThermistorParams *out)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("expected an object with r0, t0 and beta"));
        const QJsonObject o = v.toObject();
        checkKeys(o, {QStringLiteral("r0"), QStringLiteral("t0"), QStringLiteral("beta")}, path);
        ThermistorParams params = *out;
        readNumber(o, QStringLiteral("r0"), path, &params.r0);
        readNumber(o, QStringLiteral("t0"), path, &params.t0);
        readNumber(o, QStringLiteral("beta"), path, &params.beta);
        if (!thermistorParamsAllowed(params)) {
            const ThermistorParams lo = thermistorParamsMinimum();
            const ThermistorParams hi = thermistorParamsMaximum();
            return fail(path, QStringLiteral("allowed are r0 %1..%2, t0 %3..%4, beta %5..%6")
                                  .arg(lo.r0).arg(hi.r0).arg(lo.t0).arg(hi.t0).arg(lo.beta).arg(hi.beta));
        }
        *out = params;
    }

    void readStatuses(const QJsonValue &v, const QString &path, QVector<SimScriptedStatus> *out)
    {
        if (!v.isArray())
            return fail(path, QStringLiteral("expected a list"));
        const QJsonArray array = v.toArray();
        for (int i = 0; i < array.size(); ++i) {
            const QString here = QStringLiteral("%1[%2]").arg(path).arg(i);
            if (!array[i].isObject()) {
                fail(here, QStringLiteral("expected an object with read and status"));
                continue;
            }
            const QJsonObject o = array[i].toObject();
            checkKeys(o, {QStringLiteral("read"), QStringLiteral("status"), QStringLiteral("attribute")}, here);
            SimScriptedStatus s;
            if (!o.contains(QStringLiteral("read")))
                fail(join(here, QStringLiteral("read")), QStringLiteral("missing"));
            readInteger(o, QStringLiteral("read"), here, 1, &s.read);
            readInteger(o, QStringLiteral("attribute"), here, 0, &s.attribute);
            if (s.attribute > KVHQX_ATTR_MAXIMUM)
                fail(join(here, QStringLiteral("attribute")), QStringLiteral("expected 0, 1 or 2"));
            if (readStatus(o.value(QStringLiteral("status")), join(here, QStringLiteral("status")), &s.status))
                out->append(s);
        }
    }

    QStringList *m_problems;
    bool m_failed = false;
};

} // namespace

bool parseSimProbeDescription(const QByteArray &json, SimBusSpec *bus, QStringList *problems)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    DescriptionReader reader(problems);
    if (error.error != QJsonParseError::NoError) {
        reader.fail(QString(), QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
        return false;
    }
    if (!document.isObject()) {
        reader.fail(QString(), QStringLiteral("expected an object with a list \"probes\""));
        return false;
    }
    const QJsonObject top = document.object();
    reader.checkKeys(top, {QStringLiteral("seed"), QStringLiteral("countFailures"), QStringLiteral("probes")}, QString());
    quint64 seed = 1;
    reader.readInteger(top, QStringLiteral("seed"), QString(), 0, &seed);
    SimBusSpec result;
    const QJsonValue countFailures = top.value(QStringLiteral("countFailures"));
    if (countFailures.isObject()) {
        const QJsonObject o = countFailures.toObject();
        reader.checkKeys(o, {QStringLiteral("first"), QStringLiteral("B")}, QStringLiteral("countFailures"));
        reader.readInteger(o, QStringLiteral("first"), QStringLiteral("countFailures"), 0, &result.countFailuresFirst);
        reader.readInteger(o, QStringLiteral("B"), QStringLiteral("countFailures"), 0, &result.countFailuresB);
    } else if (!countFailures.isUndefined()) {
        reader.fail(QStringLiteral("countFailures"), QStringLiteral("expected an object"));
    }
    if (!top.value(QStringLiteral("probes")).isArray())
        reader.fail(QStringLiteral("probes"), QStringLiteral("expected a list of probes"));
    if (reader.failed())
        return false;

    const QJsonArray probes = top.value(QStringLiteral("probes")).toArray();
    QSet<QString> resources;
    for (int i = 0; i < probes.size(); ++i) {
        const QString path = QStringLiteral("probes[%1]").arg(i);
        reader.clearFailure();
        SimProbeSpec probe = simDefaultProbe(i, seed + static_cast<quint64>(i));
        if (!probes[i].isObject())
            reader.fail(path, QStringLiteral("expected an object"));
        else
            reader.readProbe(probes[i].toObject(), path, &probe);
        if (!reader.failed() && resources.contains(probe.resource))
            reader.fail(path, QStringLiteral("resource \"%1\" is used by an earlier probe").arg(probe.resource));
        if (reader.failed()) {
            if (problems)
                problems->append(QStringLiteral("%1 left out").arg(path));
            continue;
        }
        resources.insert(probe.resource);
        result.probes.append(probe);
    }
    *bus = result;
    return true;
}
