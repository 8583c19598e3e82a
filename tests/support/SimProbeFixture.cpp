#include "SimProbeFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char *const kChannelNames[SimChannelCount] = {"temperature", "humidity", "th1", "th2"};

QJsonObject rangeObject(double minimum, double maximum)
{
    return QJsonObject{{QStringLiteral("minimum"), minimum}, {QStringLiteral("maximum"), maximum}};
}

} // namespace

SimProbeBuilder::SimProbeBuilder(ProbeRevision revision, const QString &serialNumber)
    : m_revision(revision), m_serialNumber(serialNumber)
{
    m_probe[QStringLiteral("revision")] = revision == ProbeRevision::First ? QStringLiteral("first")
                                                                            : QStringLiteral("B");
    m_probe[QStringLiteral("serialNumber")] = serialNumber;
}

SimProbeBuilder SimProbeBuilder::revisionB(const QString &serialNumber)
{
    return SimProbeBuilder(ProbeRevision::B, serialNumber);
}

SimProbeBuilder SimProbeBuilder::firstRevision(const QString &serialNumber)
{
    return SimProbeBuilder(ProbeRevision::First, serialNumber);
}

SimProbeBuilder &SimProbeBuilder::resource(const QString &resource)
{
    m_probe[QStringLiteral("resource")] = resource;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::manufacturer(const QString &text)
{
    m_probe[QStringLiteral("manufacturer")] = text;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::deviceName(const QString &text)
{
    m_probe[QStringLiteral("deviceName")] = text;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::firmwareRevision(const QString &text)
{
    m_probe[QStringLiteral("firmwareRevision")] = text;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::driverRevision(const QString &text)
{
    m_probe[QStringLiteral("driverRevision")] = text;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::unplugged()
{
    m_probe[QStringLiteral("plugged")] = false;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::seed(quint64 seed)
{
    m_probe[QStringLiteral("seed")] = static_cast<double>(seed);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::resistanceSpan(double minimumOhm, double maximumOhm)
{
    m_probe[QStringLiteral("resistanceSpan")] = rangeObject(minimumOhm, maximumOhm);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::unplugAfterReads(qint64 reads)
{
    m_probe[QStringLiteral("unplugAfterReads")] = static_cast<double>(reads);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::replugAfterReads(qint64 reads)
{
    m_probe[QStringLiteral("replugAfterReads")] = static_cast<double>(reads);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::replugAfterMs(qint64 ms)
{
    m_probe[QStringLiteral("replugAfterMs")] = static_cast<double>(ms);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::initFailures(int count)
{
    m_probe[QStringLiteral("initFailures")] = count;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::identificationFailures(int count)
{
    m_probe[QStringLiteral("identificationFailures")] = count;
    return *this;
}

QJsonObject &SimProbeBuilder::channel(int number)
{
    Q_ASSERT(number >= 1 && number <= SimChannelCount);
    return m_channels[number - 1];
}

SimProbeBuilder &SimProbeBuilder::absent(int number)
{
    channel(number)[QStringLiteral("present")] = false;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::constant(int number, double value)
{
    channel(number)[QStringLiteral("signal")] = value;
    return *this;
}

SimProbeBuilder &SimProbeBuilder::values(int number, const QVector<double> &values, bool holdLast)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    channel(number)[QStringLiteral("signal")] =
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("values")},
                    {QStringLiteral("values"), array},
                    {QStringLiteral("after"), holdLast ? QStringLiteral("hold") : QStringLiteral("cycle")}};
    return *this;
}

SimProbeBuilder &SimProbeBuilder::drift(int number, double centre, double amplitude, double periodS, double noise)
{
    channel(number)[QStringLiteral("signal")] = QJsonObject{{QStringLiteral("kind"), QStringLiteral("drift")},
                                                            {QStringLiteral("centre"), centre},
                                                            {QStringLiteral("amplitude"), amplitude},
                                                            {QStringLiteral("period"), periodS},
                                                            {QStringLiteral("noise"), noise}};
    return *this;
}

SimProbeBuilder &SimProbeBuilder::range(int number, double minimum, double maximum)
{
    channel(number)[QStringLiteral("range")] = rangeObject(minimum, maximum);
    return *this;
}

SimProbeBuilder &SimProbeBuilder::thermistor(int number, double r0, double t0, double beta)
{
    channel(number)[QStringLiteral("thermistor")] =
        QJsonObject{{QStringLiteral("r0"), r0}, {QStringLiteral("t0"), t0}, {QStringLiteral("beta"), beta}};
    return *this;
}

SimProbeBuilder &SimProbeBuilder::status(int number, qint64 read, ViStatus status, int attribute)
{
    QJsonObject &c = channel(number);
    QJsonArray statuses = c.value(QStringLiteral("statuses")).toArray();
    statuses.append(QJsonObject{
        {QStringLiteral("read"), static_cast<double>(read)},
        {QStringLiteral("attribute"), attribute},
        {QStringLiteral("status"),
         QStringLiteral("0x%1").arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0'))}});
    c[QStringLiteral("statuses")] = statuses;
    return *this;
}

QString SimProbeBuilder::resourceName() const
{
    const QJsonValue given = m_probe.value(QStringLiteral("resource"));
    return given.isString() ? given.toString() : simDefaultResource(m_revision, m_serialNumber);
}

QJsonObject SimProbeBuilder::json() const
{
    QJsonObject probe = m_probe;
    QJsonObject channels;
    for (int i = 0; i < SimChannelCount; ++i) {
        if (!m_channels[i].isEmpty())
            channels[QLatin1String(kChannelNames[i])] = m_channels[i];
    }
    if (!channels.isEmpty())
        probe[QStringLiteral("channels")] = channels;
    return probe;
}

// ---------------------------------------------------------------------------

SimProbeFixture::SimProbeFixture()
{
    install(nullptr);
}

SimProbeFixture::SimProbeFixture(const QList<SimProbeBuilder> &probes, quint64 seed)
{
    QJsonArray array;
    for (const SimProbeBuilder &probe : probes)
        array.append(probe.json());
    const QJsonObject top{{QStringLiteral("seed"), static_cast<double>(seed)}, {QStringLiteral("probes"), array}};
    const QByteArray description = QJsonDocument(top).toJson();
    install(&description);
}

SimProbeFixture::SimProbeFixture(const QByteArray &description)
{
    install(&description);
}

void SimProbeFixture::install(const QByteArray *description)
{
    m_hadVariable = qEnvironmentVariableIsSet(SimulatedProbeBus::kDescriptionVariable);
    m_previousValue = qgetenv(SimulatedProbeBus::kDescriptionVariable);
    if (description) {
        m_path = m_dir.filePath(QStringLiteral("probes.json"));
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*description) != description->size())
            qFatal("SimProbeFixture: cannot write %s", qPrintable(m_path));
        file.close();
        qputenv(SimulatedProbeBus::kDescriptionVariable, m_path.toLocal8Bit());
    } else {
        qunsetenv(SimulatedProbeBus::kDescriptionVariable);
    }
    bus().reset();
}

SimProbeFixture::~SimProbeFixture()
{
    if (m_hadVariable)
        qputenv(SimulatedProbeBus::kDescriptionVariable, m_previousValue);
    else
        qunsetenv(SimulatedProbeBus::kDescriptionVariable);
    bus().reset();
}

QString SimProbeFixture::resourceOf(const QString &key) const
{
    for (const QString &resource : SimulatedProbeBus::instance().resources()) {
        if (resource.contains(key))
            return resource;
    }
    return QString();
}

bool SimProbeFixture::unplug(const QString &key)
{
    const QString resource = resourceOf(key);
    return !resource.isEmpty() && bus().unplug(resource);
}

bool SimProbeFixture::replug(const QString &key)
{
    const QString resource = resourceOf(key);
    return !resource.isEmpty() && bus().replug(resource);
}
