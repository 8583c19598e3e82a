#pragma once

// Simulated probes for tests.
//
//   SimProbeFixture probes({SimProbeBuilder::revisionB("SIM0002")
//                               .constant(1, 21.5)
//                               .status(1, 3, KVHQX_WARN_NO_VALUE)
//                               .absent(4)});
//   probes.unplug("SIM0002");
//
// The fixture writes the description to a temporary file, points VELMORA_SIM_PROBES at
// it and reloads the bus; on destruction it restores the variable and reloads again.

#include "device/driver/SimulatedProbeBus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

// Builds the description of one probe. Channels are numbered 1 (temperature),
// 2 (humidity), 3 (TH1), 4 (TH2); what is not set is as on the default probe.
class SimProbeBuilder
{
public:
    static SimProbeBuilder revisionB(const QString &serialNumber);
    static SimProbeBuilder firstRevision(const QString &serialNumber);

    SimProbeBuilder &resource(const QString &resource);
    SimProbeBuilder &manufacturer(const QString &text);
    SimProbeBuilder &deviceName(const QString &text);
    SimProbeBuilder &firmwareRevision(const QString &text);
    SimProbeBuilder &driverRevision(const QString &text);
    SimProbeBuilder &unplugged();
    SimProbeBuilder &seed(quint64 seed);
    SimProbeBuilder &resistanceSpan(double minimumOhm, double maximumOhm);
    SimProbeBuilder &unplugAfterReads(qint64 reads);
    SimProbeBuilder &replugAfterReads(qint64 reads);
    SimProbeBuilder &replugAfterMs(qint64 ms);
    SimProbeBuilder &initFailures(int count);
    SimProbeBuilder &identificationFailures(int count);

    SimProbeBuilder &absent(int channel);
    SimProbeBuilder &constant(int channel, double value);
    SimProbeBuilder &values(int channel, const QVector<double> &values, bool holdLast = false);
    SimProbeBuilder &drift(int channel, double centre, double amplitude, double periodS, double noise);
    SimProbeBuilder &range(int channel, double minimum, double maximum);
    SimProbeBuilder &thermistor(int channel, double r0, double t0, double beta);
    // The read-th read of attribute (0 current value, 1 minimum, 2 maximum) answers status.
    SimProbeBuilder &status(int channel, qint64 read, ViStatus status, int attribute = KVHQX_ATTR_CURRENT);

    QString serialNumber() const { return m_serialNumber; }
    // The resource string the probe gets (the given one or the one made from the serial).
    QString resourceName() const;
    QJsonObject json() const;

private:
    SimProbeBuilder(ProbeRevision revision, const QString &serialNumber);
    QJsonObject &channel(int number);

    ProbeRevision m_revision;
    QString m_serialNumber;
    QJsonObject m_probe;
    QJsonObject m_channels[SimChannelCount];
};

class SimProbeFixture
{
public:
    // No description file: the default probe.
    SimProbeFixture();
    // These probes and nothing else (an empty list: no probe at all).
    explicit SimProbeFixture(const QList<SimProbeBuilder> &probes, quint64 seed = 1);
    // A description text exactly as given (also to try broken ones).
    explicit SimProbeFixture(const QByteArray &description);
    ~SimProbeFixture();

    SimProbeFixture(const SimProbeFixture &) = delete;
    SimProbeFixture &operator=(const SimProbeFixture &) = delete;

    SimulatedProbeBus &bus() { return SimulatedProbeBus::instance(); }
    // Path of the description file (empty without one).
    QString path() const { return m_path; }

    // Unplug or replug the probe whose resource string contains key (a serial number
    // will do). False when no probe matches.
    bool unplug(const QString &key);
    bool replug(const QString &key);
    // Resource string of the probe whose resource contains key, or empty.
    QString resourceOf(const QString &key) const;

private:
    void install(const QByteArray *description);

    QTemporaryDir m_dir;
    QString m_path;
    bool m_hadVariable = false;
    QByteArray m_previousValue;
};
