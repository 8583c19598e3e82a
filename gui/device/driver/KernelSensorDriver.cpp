// The kernel sensor driver family (KernelSensorDriver.h).
#include "device/driver/KernelSensorDriver.h"

#include "device/driver/KernelSensorDiscovery.h"
#include "device/driver/ProbeStatusText.h"

#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

#include <libudev.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace KernelSensors {
namespace {

using Lock = std::lock_guard<std::mutex>;

std::atomic<int> &slowReadingMs()
{
    static std::atomic<int> ms{SLOW_READING_MS};
    return ms;
}

struct Session {
    SensorLayout layout;
    QString driver; // the kernel driver bound to the chip ("bmp280"); empty when none is known
    // Slots whose readings took kSlowReadMs or more: read ahead from then on, and the
    // reading handed out last.
    std::array<bool, SLOT_COUNT> slow{};
    std::array<Reading, SLOT_COUNT> last{};
};

// Readings of slow sensors taken by a thread of their own, so that the caller (the GUI
// thread) does not wait for the chip: a request is read in the background, and its
// reading is taken at the next call. One thread serves every session; it starts at
// the first request and reads one request at a time. It is never joined: a sysfs read
// may not return (a hung bus), and the program must still end; the thread shares the
// state it works on, so that it may outlive this object.
class ReadAhead
{
public:
    using Key = std::pair<ViSession, int>; // session, slot

    ~ReadAhead()
    {
        {
            Lock lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->wake.notify_all();
    }

    // Asks for a reading of source, unless one for key is already asked for.
    void request(const Key &key, const ReadingSource &source)
    {
        State &state = *m_state;
        Lock lock(state.mutex);
        if (state.stopping || !state.pending.insert(key).second)
            return;
        state.queue.emplace_back(key, source);
        if (!state.started) {
            state.started = true;
            std::thread([shared = m_state] { run(*shared); }).detach();
        }
        state.wake.notify_one();
    }

    // The reading taken for key since the last take; false when there is none yet.
    bool take(const Key &key, Reading *reading)
    {
        Lock lock(m_state->mutex);
        const auto found = m_state->done.find(key);
        if (found == m_state->done.end())
            return false;
        *reading = found->second;
        m_state->done.erase(found);
        return true;
    }

    // Drops everything of a closed session; a reading under way is dropped when it ends.
    void forget(ViSession session)
    {
        State &state = *m_state;
        Lock lock(state.mutex);
        auto ofSession = [session](const Key &key) { return key.first == session; };
        for (auto at = state.pending.begin(); at != state.pending.end();)
            at = ofSession(*at) ? state.pending.erase(at) : std::next(at);
        for (auto at = state.done.begin(); at != state.done.end();)
            at = ofSession(at->first) ? state.done.erase(at) : std::next(at);
        state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(),
                                         [&](const std::pair<Key, ReadingSource> &r) { return ofSession(r.first); }),
                          state.queue.end());
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool started = false;
        bool stopping = false;
        std::deque<std::pair<Key, ReadingSource>> queue;
        std::set<Key> pending; // asked for and not yet read (nor forgotten)
        std::map<Key, Reading> done;
    };

    static void run(State &state)
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        for (;;) {
            state.wake.wait(lock, [&state] { return state.stopping || !state.queue.empty(); });
            if (state.stopping)
                return;
            const std::pair<Key, ReadingSource> next = state.queue.front();
            state.queue.pop_front();
            lock.unlock();
            const Reading reading = read(next.second);
            lock.lock();
            if (state.pending.erase(next.first))
                state.done[next.first] = reading;
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

ReadAhead &readAhead()
{
    static ReadAhead instance;
    return instance;
}

// The sensors of the last count and the open sessions.
struct Bus {
    std::mutex mutex;
    QList<SensorLayout> listed;
    std::map<ViSession, Session> sessions;
    // Far from the values callers keep for "no probe" (255) and "suspended" (240).
    ViSession lastHandle = 1000;
};

Bus &bus()
{
    static Bus instance;
    return instance;
}

bool validAttribute(ViInt32 attribute)
{
    return attribute >= KVHQX_ATTR_CURRENT && attribute <= KVHQX_ATTR_MAXIMUM;
}

QString interfaceName(Interface interface)
{
    return interface == Interface::Iio ? QStringLiteral("IIO") : QStringLiteral("hwmon");
}

// The driver of the nearest device above the sensor node that has one.
QString boundDriver(const QString &sysPath)
{
    QString driver;
    udev *context = udev_new();
    if (!context)
        return driver;
    udev_device *device = udev_device_new_from_syspath(context, QFile::encodeName(sysPath).constData());
    for (udev_device *at = device; at && driver.isEmpty(); at = udev_device_get_parent(at)) {
        const char *name = udev_device_get_driver(at);
        if (!name)
            name = udev_device_get_property_value(at, "DRIVER");
        if (name)
            driver = QString::fromUtf8(name);
    }
    if (device)
        udev_device_unref(device);
    udev_unref(context);
    return driver;
}

// Runs action (Session & -> ViStatus) under the lock on the session's record.
template <typename Action>
ViStatus onSession(ViSession session, Action action)
{
    Lock lock(bus().mutex);
    const auto found = bus().sessions.find(session);
    if (found == bus().sessions.end())
        return KVHQX_ERROR_INVALID_SESSION;
    return action(found->second);
}

// The status (and value) of a reading.
ViStatus answer(const Reading &reading, const QString &device, ViPReal64 value)
{
    if (reading.ok) {
        *value = reading.value;
        return VI_SUCCESS;
    }
    qWarning("Kernel sensor %s: %s", qPrintable(device), qPrintable(reading.problem));
    return statusOfReadError(reading.error);
}

ViStatus readSlot(ViSession session, Slot slot, ViInt32 attribute, ViPReal64 value)
{
    if (!validAttribute(attribute) || !value)
        return KVHQX_ERROR_PARAMETER;
    ReadingSource source;
    QString device;
    const ViStatus found = onSession(session, [&](Session &s) {
        source = s.layout.readings[static_cast<size_t>(slot)];
        device = s.layout.displayName();
        return ViStatus(VI_SUCCESS);
    });
    if (found != VI_SUCCESS)
        return found;
    if (!source.isValid()) {
        if (attribute == KVHQX_ATTR_CURRENT)
            return KVHQX_WARN_NO_VALUE;
        const bool humidity = slot == Humidity;
        *value = attribute == KVHQX_ATTR_MINIMUM ? (humidity ? DEFAULT_HUMIDITY_MIN : DEFAULT_TEMPERATURE_MIN)
                                                 : (humidity ? DEFAULT_HUMIDITY_MAX : DEFAULT_TEMPERATURE_MAX);
        return VI_SUCCESS;
    }
    if (attribute != KVHQX_ATTR_CURRENT) {
        *value = attribute == KVHQX_ATTR_MINIMUM ? source.minimum : source.maximum;
        return VI_SUCCESS;
    }
    // A slot found slow answers the reading taken in the background since the last
    // call (or, while none is there yet, the one it answered last) and asks for the next.
    const ReadAhead::Key key{session, static_cast<int>(slot)};
    Reading reading;
    bool slow = false;
    const ViStatus open = onSession(session, [&](Session &s) {
        slow = s.slow[static_cast<size_t>(slot)];
        if (slow) {
            Reading &last = s.last[static_cast<size_t>(slot)];
            if (readAhead().take(key, &reading))
                last = reading;
            else
                reading = last;
        }
        return ViStatus(VI_SUCCESS);
    });
    if (open != VI_SUCCESS) // closed meanwhile by another thread
        return open;
    if (slow) {
        readAhead().request(key, source);
        return answer(reading, device, value);
    }

    // Otherwise the file is read here, without the lock: a slow sensor keeps no other
    // caller waiting. A slot whose reading took long is read ahead from now on.
    const auto started = std::chrono::steady_clock::now();
    reading = read(source);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (took.count() >= slowReadingMs().load()) {
        qWarning("Kernel sensor %s: reading %s took %lld ms; it is read in the background from now on",
                 qPrintable(device), qPrintable(source.channel), static_cast<long long>(took.count()));
        onSession(session, [&](Session &s) {
            s.slow[static_cast<size_t>(slot)] = true;
            s.last[static_cast<size_t>(slot)] = reading;
            return ViStatus(VI_SUCCESS);
        });
    }
    return answer(reading, device, value);
}

ViStatus kInit(ViRsrc resource, ViBoolean, ViBoolean, ViPSession session)
{
    if (!resource || !session)
        return KVHQX_ERROR_PARAMETER;
    const QString sysPath = QString::fromUtf8(resource);
    Interface interface = Interface::Iio;
    Session opened;
    QString why;
    if (!interfaceOfResource(sysPath, &interface)
        || !readLayout(QString(), sysPath, interface, &opened.layout, &why)) {
        if (!why.isEmpty())
            qDebug("Kernel sensors: %s", qPrintable(why));
        *session = VI_NULL;
        return KVHQX_ERROR_RESOURCE_NOT_FOUND;
    }
    opened.driver = boundDriver(sysPath);
    Lock lock(bus().mutex);
    Bus &b = bus();
    do {
        ++b.lastHandle;
    } while (b.lastHandle == VI_NULL || b.sessions.count(b.lastHandle));
    b.sessions[b.lastHandle] = opened;
    *session = b.lastHandle;
    return VI_SUCCESS;
}

ViStatus kClose(ViSession session)
{
    readAhead().forget(session);
    Lock lock(bus().mutex);
    return bus().sessions.erase(session) ? VI_SUCCESS : KVHQX_ERROR_INVALID_SESSION;
}

ViStatus kIdentification(ViSession session, ViChar manufacturer[], ViChar deviceName[], ViChar serialNumber[],
                         ViChar firmwareRevision[])
{
    if (!manufacturer || !deviceName || !serialNumber || !firmwareRevision)
        return KVHQX_ERROR_PARAMETER;
    return onSession(session, [&](Session &s) {
        copyDriverText(QStringLiteral("Linux kernel"), manufacturer);
        copyDriverText(s.layout.displayName(), deviceName);
        copyDriverText(s.layout.place, serialNumber);
        copyDriverText(kernelRelease(), firmwareRevision);
        return ViStatus(VI_SUCCESS);
    });
}

ViStatus kRevisions(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    if (!driverRevision || !firmwareRevision)
        return KVHQX_ERROR_PARAMETER;
    return onSession(session, [&](Session &s) {
        const QString interface = interfaceName(s.layout.interface);
        copyDriverText(s.driver.isEmpty() ? interface : QStringLiteral("%1, %2").arg(s.driver, interface),
                       driverRevision);
        copyDriverText(kernelRelease(), firmwareRevision);
        return ViStatus(VI_SUCCESS);
    });
}

ViStatus kErrorMessage(ViSession, ViStatus status, ViChar message[])
{
    if (!message)
        return KVHQX_ERROR_PARAMETER;
    copyDriverText(probeStatusText(status), message);
    return VI_SUCCESS;
}

ViStatus kDeviceCount(ViSession, ViPUInt32 count)
{
    if (!count)
        return KVHQX_ERROR_PARAMETER;
    QStringList trace;
    const QList<SensorLayout> found = discover(filterFromEnvironment(), &trace);
    for (const QString &line : trace)
        qDebug("%s", qPrintable(line));
    Lock lock(bus().mutex);
    bus().listed = found;
    *count = static_cast<ViUInt32>(found.size());
    return VI_SUCCESS;
}

ViStatus kResourceName(ViSession, ViUInt32 index, ViChar resource[])
{
    if (!resource)
        return KVHQX_ERROR_PARAMETER;
    Lock lock(bus().mutex);
    if (index >= static_cast<ViUInt32>(bus().listed.size()))
        return KVHQX_ERROR_PARAMETER;
    copyDriverText(bus().listed.at(static_cast<int>(index)).sysPath, resource);
    return VI_SUCCESS;
}

ViStatus kTemperature(ViSession session, ViInt32 selector, ViInt32 attribute, ViPReal64 value)
{
    static const Slot bySelector[] = {InternalTemperature, External1, External2};
    if (selector < 1 || selector > 3)
        return KVHQX_ERROR_PARAMETER;
    return readSlot(session, bySelector[selector - 1], attribute, value);
}

ViStatus kHumidity(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return readSlot(session, Humidity, attribute, value);
}

ViStatus kGetThermistor(ViSession session, ViInt32, ViInt32, ViPReal64, ViPReal64, ViPReal64)
{
    return onSession(session, [](Session &) { return KVHQX_ERROR_NOT_SUPPORTED; });
}

ViStatus kSetThermistor(ViSession session, ViInt32, ViReal64, ViReal64, ViReal64)
{
    return onSession(session, [](Session &) { return KVHQX_ERROR_NOT_SUPPORTED; });
}

ViStatus kInitiate(ViSession session)
{
    return onSession(session, [](Session &) { return ViStatus(VI_SUCCESS); });
}

} // namespace

const ProbeDriverFunctions &driverFunctions()
{
    static const ProbeDriverFunctions functions = [] {
        ProbeDriverFunctions f;
        f.init = kInit;
        f.close = kClose;
        f.identificationQuery = kIdentification;
        f.revisionQuery = kRevisions;
        f.errorMessage = kErrorMessage;
        f.deviceCount = kDeviceCount;
        f.resourceName = kResourceName;
        f.getTemperatureData = kTemperature;
        f.getHumidityData = kHumidity;
        f.getThermistorExpParams = kGetThermistor;
        f.setThermistorExpParams = kSetThermistor;
        f.initiate = kInitiate;
        return f;
    }();
    return functions;
}

ViStatus statusOfReadError(int error)
{
    switch (error) {
    case 0:
        return KVHQX_ERROR_NOT_VALID;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return KVHQX_ERROR_CONNECTION_LOST;
    case ETIMEDOUT:
        return KVHQX_ERROR_TIMEOUT;
    case EACCES:
    case EPERM:
        return KVHQX_ERROR_ACCESS;
    case EAGAIN:
    case EBUSY:
        return KVHQX_WARN_NOT_READY;
    default:
        return KVHQX_ERROR_IO;
    }
}

bool interfaceOfResource(const QString &resource, Interface *interface)
{
    static const QRegularExpression iio(QStringLiteral("^/sys/.+/iio:device\\d+$"));
    static const QRegularExpression hwmon(QStringLiteral("^/sys/.+/hwmon\\d+$"));
    if (iio.match(resource).hasMatch()) {
        *interface = Interface::Iio;
        return true;
    }
    if (hwmon.match(resource).hasMatch()) {
        *interface = Interface::Hwmon;
        return true;
    }
    return false;
}

QString backendText(const QString &resource)
{
    Interface interface = Interface::Iio;
    if (!interfaceOfResource(resource, &interface))
        return QString();
    return QStringLiteral("Linux kernel %1 (%2)").arg(interfaceName(interface), resource);
}

QStringList channelMapping(const QString &resource)
{
    Interface interface = Interface::Iio;
    SensorLayout layout;
    if (!interfaceOfResource(resource, &interface) || !readLayout(QString(), resource, interface, &layout, nullptr))
        return {};
    return layout.mappingLines();
}

QString kernelRelease()
{
    struct utsname names;
    if (uname(&names) != 0)
        return QString();
    return QString::fromLocal8Bit(names.release);
}

int setSlowReadingMs(int ms)
{
    return slowReadingMs().exchange(ms);
}

int openSessionCount()
{
    Lock lock(bus().mutex);
    return static_cast<int>(bus().sessions.size());
}

} // namespace KernelSensors
