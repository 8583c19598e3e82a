#pragma once

// The simulated probe bus: the probes the two driver families see, their open sessions
// and their state (plugged or not, read counters, thermistor parameters).
//
// The probes come from the description file named by the environment variable
// VELMORA_SIM_PROBES (see docs/simulated-probes.md), or, without one, from the default
// probe. Every operation is safe to call from any thread; time comes from
// Clock::instance(), noise from each probe's seed, so a run is repeatable.

#include "device/driver/ProbeDriver.h"
#include "device/driver/SimulatedProbeDescription.h"

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

class SimulatedProbeBus
{
public:
    static constexpr const char *kDescriptionVariable = "VELMORA_SIM_PROBES";

    // The bus behind the driver functions; loads the description on first use.
    static SimulatedProbeBus &instance();

    // Closes every session and loads the description again (as at first use).
    void reset();
    // Closes every session and puts exactly these probes on the bus.
    void load(const SimBusSpec &bus);

    // Probes on request, addressed by resource string. Each answers false when no probe
    // (or, for addProbe, when a probe with that resource already) exists.
    bool addProbe(const SimProbeSpec &probe);
    bool removeProbe(const QString &resource);
    // An unplugged probe drops out of discovery and answers errors on its sessions; it
    // needs a new init after replug.
    bool unplug(const QString &resource);
    bool replug(const QString &resource);
    bool isPlugged(const QString &resource);
    // Every probe on the bus, plugged or not, in the order they were added.
    QStringList resources() const;

    // Current-value reads (attribute 0, any channel) the probe has answered.
    qint64 readCount(const QString &resource) const;
    // Reads of one channel and attribute the probe has answered; scripted statuses are
    // numbered by this count.
    qint64 readCount(const QString &resource, int channel, int attribute) const;
    // Thermistor parameters the probe holds for channel 3 or 4.
    ThermistorParams thermistorParams(const QString &resource, int channel) const;
    int openSessionCount() const;

    // Writes text into a driver text buffer of 256 characters (cut to fit).
    static void copyText(const QString &text, ViChar *buffer);

    // The driver side: revision picks the driver family making the call. Channels are
    // the program's channel numbers 1 to 4 (the driver maps its selectors).
    ViStatus deviceCount(ProbeRevision revision, ViUInt32 *count);
    ViStatus resourceAt(ProbeRevision revision, ViUInt32 index, ViChar resource[]);
    // A resource that is not on the bus sets *session to VI_NULL; a scripted init failure
    // (a passing fault, worth a retry) leaves *session as it was.
    ViStatus init(ProbeRevision revision, ViRsrc resource, ViSession *session);
    ViStatus close(ProbeRevision revision, ViSession session);
    ViStatus identification(ProbeRevision revision, ViSession session, ViChar manufacturer[], ViChar deviceName[],
                            ViChar serialNumber[], ViChar firmwareRevision[]);
    ViStatus revisions(ProbeRevision revision, ViSession session, ViChar driverRevision[],
                       ViChar firmwareRevision[]);
    ViStatus initiate(ProbeRevision revision, ViSession session);
    ViStatus read(ProbeRevision revision, ViSession session, int channel, ViInt32 attribute, ViReal64 *value);
    ViStatus getThermistor(ProbeRevision revision, ViSession session, int channel, ViInt32 attribute, ViReal64 *r0,
                           ViReal64 *t0, ViReal64 *beta);
    ViStatus setThermistor(ProbeRevision revision, ViSession session, int channel, const ThermistorParams &params);

private:
    struct Probe {
        SimProbeSpec spec;
        bool plugged = true;
        quint64 generation = 0;     // changes at every unplug; sessions of older ones are dead
        qint64 unpluggedAtMs = 0;
        qint64 deadReads = 0;       // reads on dead sessions since the unplug
        bool scriptedUnplugDone = false;
        qint64 reads = 0;
        qint64 channelReads[SimChannelCount][3] = {};
        ThermistorParams thermistor[2];
        int initFailuresLeft = 0;
        int identificationFailuresLeft = 0;
    };
    struct Session {
        ProbeRevision revision;
        QString resource;
        quint64 generation;
    };

    SimulatedProbeBus();
    SimulatedProbeBus(const SimulatedProbeBus &) = delete;
    SimulatedProbeBus &operator=(const SimulatedProbeBus &) = delete;

    void loadLocked(const SimBusSpec &bus);
    void addLocked(const SimProbeSpec &spec);
    Probe *findProbe(const QString &resource);
    const Probe *findProbe(const QString &resource) const;
    void unplugLocked(Probe &probe);
    void replugDueProbes();
    // Finds the live probe behind session; otherwise answers the error status to return.
    ViStatus liveProbe(ProbeRevision revision, ViSession session, Probe **probe);
    // Runs action (Probe & -> ViStatus) under the lock on the live probe behind session.
    template <typename Action>
    ViStatus onLiveProbe(ProbeRevision revision, ViSession session, Action action);
    ValueRange channelRange(const Probe &probe, int channel) const;

    mutable std::mutex m_mutex;
    std::vector<Probe> m_probes;
    std::map<ViSession, Session> m_sessions;
    ViSession m_lastHandle = 0;
    int m_countFailures[2] = {0, 0};
};
