#include "device/driver/SimulatedProbeBus.h"

#include "device/driver/ProbeStatusText.h"

#include "app/Clock.h"

#include <QFile>
#include <QtDebug>

#include <cstring>

namespace {

using Lock = std::lock_guard<std::mutex>;

// The probes the environment describes: the description file, or the default probe
// when there is none or it cannot be used.
SimBusSpec describedBus()
{
    const QString path = qEnvironmentVariable(SimulatedProbeBus::kDescriptionVariable);
    if (path.isEmpty())
        return simDefaultBus();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Simulated probes: cannot read %s (%s); using the default simulated probe instead",
                 qPrintable(path), qPrintable(file.errorString()));
        return simDefaultBus();
    }
    SimBusSpec bus;
    QStringList problems;
    const bool usable = parseSimProbeDescription(file.readAll(), &bus, &problems);
    for (const QString &problem : problems)
        qWarning("Simulated probes: %s: %s", qPrintable(path), qPrintable(problem));
    if (!usable) {
        qWarning("Simulated probes: %s is not usable; using the default simulated probe instead", qPrintable(path));
        return simDefaultBus();
    }
    return bus;
}

int revisionIndex(ProbeRevision revision)
{
    return revision == ProbeRevision::First ? 0 : 1;
}

bool validAttribute(ViInt32 attribute)
{
    return attribute >= KVHQX_ATTR_CURRENT && attribute <= KVHQX_ATTR_MAXIMUM;
}

bool thermistorChannel(int channel)
{
    return channel == 3 || channel == 4;
}

} // namespace

SimulatedProbeBus &SimulatedProbeBus::instance()
{
    static SimulatedProbeBus bus;
    return bus;
}

SimulatedProbeBus::SimulatedProbeBus()
{
    loadLocked(describedBus());
}

void SimulatedProbeBus::copyText(const QString &text, ViChar *buffer)
{
    copyDriverText(text, buffer);
}

void SimulatedProbeBus::reset()
{
    const SimBusSpec bus = describedBus();
    Lock lock(m_mutex);
    loadLocked(bus);
}

void SimulatedProbeBus::load(const SimBusSpec &bus)
{
    Lock lock(m_mutex);
    loadLocked(bus);
}

void SimulatedProbeBus::loadLocked(const SimBusSpec &bus)
{
    // Handles keep counting across loads, so a handle from before never names a new session.
    m_sessions.clear();
    m_probes.clear();
    for (const SimProbeSpec &probe : bus.probes)
        addLocked(probe);
    m_countFailures[0] = bus.countFailuresFirst;
    m_countFailures[1] = bus.countFailuresB;
}

void SimulatedProbeBus::addLocked(const SimProbeSpec &spec)
{
    Probe probe;
    probe.spec = spec;
    probe.plugged = spec.plugged;
    probe.unpluggedAtMs = Clock::instance().monotonicMs();
    probe.thermistor[0] = spec.channel(3).thermistor;
    probe.thermistor[1] = spec.channel(4).thermistor;
    probe.initFailuresLeft = spec.initFailures;
    probe.identificationFailuresLeft = spec.identificationFailures;
    m_probes.push_back(probe);
}

bool SimulatedProbeBus::addProbe(const SimProbeSpec &probe)
{
    Lock lock(m_mutex);
    if (probe.resource.isEmpty() || findProbe(probe.resource))
        return false;
    addLocked(probe);
    return true;
}

bool SimulatedProbeBus::removeProbe(const QString &resource)
{
    Lock lock(m_mutex);
    for (auto it = m_probes.begin(); it != m_probes.end(); ++it) {
        if (it->spec.resource == resource) {
            m_probes.erase(it);
            return true;
        }
    }
    return false;
}

bool SimulatedProbeBus::unplug(const QString &resource)
{
    Lock lock(m_mutex);
    Probe *probe = findProbe(resource);
    if (probe)
        unplugLocked(*probe);
    return probe != nullptr;
}

bool SimulatedProbeBus::replug(const QString &resource)
{
    Lock lock(m_mutex);
    Probe *probe = findProbe(resource);
    if (probe)
        probe->plugged = true;
    return probe != nullptr;
}

bool SimulatedProbeBus::isPlugged(const QString &resource)
{
    Lock lock(m_mutex);
    replugDueProbes();
    const Probe *probe = findProbe(resource);
    return probe && probe->plugged;
}

QStringList SimulatedProbeBus::resources() const
{
    Lock lock(m_mutex);
    QStringList result;
    for (const Probe &probe : m_probes)
        result << probe.spec.resource;
    return result;
}

qint64 SimulatedProbeBus::readCount(const QString &resource) const
{
    Lock lock(m_mutex);
    const Probe *probe = findProbe(resource);
    return probe ? probe->reads : 0;
}

qint64 SimulatedProbeBus::readCount(const QString &resource, int channel, int attribute) const
{
    Lock lock(m_mutex);
    const Probe *probe = findProbe(resource);
    if (!probe || channel < 1 || channel > SimChannelCount || !validAttribute(attribute))
        return 0;
    return probe->channelReads[channel - 1][attribute];
}

ThermistorParams SimulatedProbeBus::thermistorParams(const QString &resource, int channel) const
{
    Lock lock(m_mutex);
    const Probe *probe = findProbe(resource);
    if (!probe || !thermistorChannel(channel))
        return ThermistorParams();
    return probe->thermistor[channel - 3];
}

int SimulatedProbeBus::openSessionCount() const
{
    Lock lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

SimulatedProbeBus::Probe *SimulatedProbeBus::findProbe(const QString &resource)
{
    for (Probe &probe : m_probes) {
        if (probe.spec.resource == resource)
            return &probe;
    }
    return nullptr;
}

const SimulatedProbeBus::Probe *SimulatedProbeBus::findProbe(const QString &resource) const
{
    return const_cast<SimulatedProbeBus *>(this)->findProbe(resource);
}

void SimulatedProbeBus::unplugLocked(Probe &probe)
{
    if (!probe.plugged)
        return;
    probe.plugged = false;
    ++probe.generation;
    probe.unpluggedAtMs = Clock::instance().monotonicMs();
    probe.deadReads = 0;
}

void SimulatedProbeBus::replugDueProbes()
{
    const qint64 now = Clock::instance().monotonicMs();
    for (Probe &probe : m_probes) {
        if (!probe.plugged && probe.spec.replugAfterMs >= 0 && now - probe.unpluggedAtMs >= probe.spec.replugAfterMs)
            probe.plugged = true;
    }
}

ViStatus SimulatedProbeBus::liveProbe(ProbeRevision revision, ViSession session, Probe **probe)
{
    *probe = nullptr;
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end() || it->second.revision != revision)
        return KVHQX_ERROR_INVALID_SESSION;
    *probe = findProbe(it->second.resource);
    if (!*probe || !(*probe)->plugged || (*probe)->generation != it->second.generation)
        return KVHQX_ERROR_CONNECTION_LOST;
    return VI_SUCCESS;
}

ValueRange SimulatedProbeBus::channelRange(const Probe &probe, int channel) const
{
    const SimChannelSpec &spec = probe.spec.channel(channel);
    if (spec.range)
        return *spec.range;
    if (thermistorChannel(channel))
        return thermistorRange(probe.thermistor[channel - 3], probe.spec.resistanceMin, probe.spec.resistanceMax);
    return simDefaultRange(channel);
}

// --- Driver side -------------------------------------------------------------

ViStatus SimulatedProbeBus::deviceCount(ProbeRevision revision, ViUInt32 *count)
{
    if (!count)
        return KVHQX_ERROR_PARAMETER;
    Lock lock(m_mutex);
    replugDueProbes();
    *count = 0;
    int &failures = m_countFailures[revisionIndex(revision)];
    if (failures > 0) {
        --failures;
        return KVHQX_ERROR_IO;
    }
    for (const Probe &probe : m_probes) {
        if (probe.plugged && probe.spec.revision == revision)
            ++*count;
    }
    return VI_SUCCESS;
}

ViStatus SimulatedProbeBus::resourceAt(ProbeRevision revision, ViUInt32 index, ViChar resource[])
{
    if (!resource)
        return KVHQX_ERROR_PARAMETER;
    Lock lock(m_mutex);
    replugDueProbes();
    ViUInt32 position = 0;
    for (const Probe &probe : m_probes) {
        if (!probe.plugged || probe.spec.revision != revision)
            continue;
        if (position++ == index) {
            copyText(probe.spec.resource, resource);
            return VI_SUCCESS;
        }
    }
    return KVHQX_ERROR_PARAMETER;
}

ViStatus SimulatedProbeBus::init(ProbeRevision revision, ViRsrc resource, ViSession *session)
{
    if (!session)
        return KVHQX_ERROR_PARAMETER;
    Lock lock(m_mutex);
    replugDueProbes();
    Probe *probe = resource ? findProbe(QString::fromUtf8(resource)) : nullptr;
    if (!probe || !probe->plugged || probe->spec.revision != revision) {
        *session = VI_NULL;
        return KVHQX_ERROR_RESOURCE_NOT_FOUND;
    }
    if (probe->initFailuresLeft > 0) {
        --probe->initFailuresLeft;
        return KVHQX_ERROR_TIMEOUT;
    }
    // Never 0, nor the values callers use to mark "no probe" (255) and "suspended" (240).
    do {
        ++m_lastHandle;
    } while (m_lastHandle == VI_NULL || m_lastHandle == 240 || m_lastHandle == 255 || m_sessions.count(m_lastHandle));
    m_sessions[m_lastHandle] = Session{revision, probe->spec.resource, probe->generation};
    *session = m_lastHandle;
    return VI_SUCCESS;
}

ViStatus SimulatedProbeBus::close(ProbeRevision revision, ViSession session)
{
    Lock lock(m_mutex);
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end() || it->second.revision != revision)
        return KVHQX_ERROR_INVALID_SESSION;
    // Closing a dead session only releases it.
    m_sessions.erase(it);
    return VI_SUCCESS;
}

template <typename Action>
ViStatus SimulatedProbeBus::onLiveProbe(ProbeRevision revision, ViSession session, Action action)
{
    Lock lock(m_mutex);
    replugDueProbes();
    Probe *probe = nullptr;
    const ViStatus status = liveProbe(revision, session, &probe);
    return status == VI_SUCCESS ? action(*probe) : status;
}

ViStatus SimulatedProbeBus::identification(ProbeRevision revision, ViSession session, ViChar manufacturer[],
                                           ViChar deviceName[], ViChar serialNumber[], ViChar firmwareRevision[])
{
    return onLiveProbe(revision, session, [&](Probe &probe) {
        if (!manufacturer || !deviceName || !serialNumber || !firmwareRevision)
            return KVHQX_ERROR_PARAMETER;
        if (probe.identificationFailuresLeft > 0) {
            --probe.identificationFailuresLeft;
            return KVHQX_ERROR_TIMEOUT;
        }
        copyText(probe.spec.manufacturer, manufacturer);
        copyText(probe.spec.deviceName, deviceName);
        copyText(probe.spec.serialNumber, serialNumber);
        copyText(probe.spec.firmwareRevision, firmwareRevision);
        return VI_SUCCESS;
    });
}

ViStatus SimulatedProbeBus::revisions(ProbeRevision revision, ViSession session, ViChar driverRevision[],
                                      ViChar firmwareRevision[])
{
    return onLiveProbe(revision, session, [&](Probe &probe) {
        if (!driverRevision || !firmwareRevision)
            return KVHQX_ERROR_PARAMETER;
        copyText(probe.spec.driverRevision, driverRevision);
        copyText(probe.spec.firmwareRevision, firmwareRevision);
        return VI_SUCCESS;
    });
}

ViStatus SimulatedProbeBus::initiate(ProbeRevision revision, ViSession session)
{
    return onLiveProbe(revision, session, [](Probe &) { return ViStatus(VI_SUCCESS); });
}

ViStatus SimulatedProbeBus::read(ProbeRevision revision, ViSession session, int channel, ViInt32 attribute,
                                 ViReal64 *value)
{
    Lock lock(m_mutex);
    replugDueProbes();
    Probe *probe = nullptr;
    const ViStatus sessionStatus = liveProbe(revision, session, &probe);
    if (sessionStatus != VI_SUCCESS) {
        // Reads on the dead sessions of an unplugged probe may bring it back.
        if (probe && !probe->plugged && probe->spec.replugAfterReads > 0
            && ++probe->deadReads >= probe->spec.replugAfterReads)
            probe->plugged = true;
        return sessionStatus;
    }
    if (channel < 1 || channel > SimChannelCount || !validAttribute(attribute) || !value)
        return KVHQX_ERROR_PARAMETER;

    const SimChannelSpec &spec = probe->spec.channel(channel);
    const qint64 number = ++probe->channelReads[channel - 1][attribute];
    ViStatus status = VI_SUCCESS;
    for (const SimScriptedStatus &scripted : spec.statuses) {
        if (scripted.attribute == attribute && scripted.read == number)
            status = scripted.status;
    }
    if (attribute == KVHQX_ATTR_CURRENT) {
        ++probe->reads;
        if (status == VI_SUCCESS && !spec.present)
            status = KVHQX_WARN_NO_VALUE;
        if (status == VI_SUCCESS)
            *value = simSignalValue(spec.signal, number - 1, Clock::instance().monotonicMs(),
                                    simNoiseStream(probe->spec.seed, channel));
        if (probe->spec.unplugAfterReads > 0 && !probe->scriptedUnplugDone
            && probe->reads >= probe->spec.unplugAfterReads) {
            probe->scriptedUnplugDone = true;
            unplugLocked(*probe);
        }
    } else if (status == VI_SUCCESS) {
        const ValueRange range = channelRange(*probe, channel);
        *value = attribute == KVHQX_ATTR_MINIMUM ? range.minimum : range.maximum;
    }
    return status;
}

ViStatus SimulatedProbeBus::getThermistor(ProbeRevision revision, ViSession session, int channel,
                                          ViInt32 attribute, ViReal64 *r0, ViReal64 *t0, ViReal64 *beta)
{
    return onLiveProbe(revision, session, [&](Probe &probe) {
        if (!thermistorChannel(channel) || !validAttribute(attribute) || !r0 || !t0 || !beta)
            return KVHQX_ERROR_PARAMETER;
        const ThermistorParams params = attribute == KVHQX_ATTR_MINIMUM   ? thermistorParamsMinimum()
                                        : attribute == KVHQX_ATTR_MAXIMUM ? thermistorParamsMaximum()
                                                                          : probe.thermistor[channel - 3];
        *r0 = params.r0;
        *t0 = params.t0;
        *beta = params.beta;
        return ViStatus(VI_SUCCESS);
    });
}

ViStatus SimulatedProbeBus::setThermistor(ProbeRevision revision, ViSession session, int channel,
                                          const ThermistorParams &params)
{
    return onLiveProbe(revision, session, [&](Probe &probe) {
        if (!thermistorChannel(channel) || !thermistorParamsAllowed(params))
            return KVHQX_ERROR_PARAMETER;
        probe.thermistor[channel - 3] = params;
        return ViStatus(VI_SUCCESS);
    });
}
