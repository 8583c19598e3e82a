#pragma once

#include "device/DeviceSettings.h"

#include <QString>

#include <functional>

// The connection to at most one probe, free of widgets: the probes discovery found, the
// record of the connected probe (its handle tells the state: HANDLE_NONE, HANDLE_SUSPENDED
// or an open session), and the rules of discovery, opening, suspend and reconnection.
// The main window's device slots decide what the user sees; this class decides what
// happens to the probe. Every driver call goes through the probe adapter.
class ProbeConnection
{
public:
    DEVICE_SETTINGS &current() { return m_current; }
    const DEVICE_SETTINGS &current() const { return m_current; }
    DeviceList &devices() { return m_devices; }
    const DeviceList &devices() const { return m_devices; }

    bool isConnected() const;
    bool isSuspended() const { return m_current.handle == HANDLE_SUSPENDED; }
    bool hasProbe() const { return m_current.handle != HANDLE_NONE; }

    // Discovery: every probe of both revisions the drivers see, then the kernel sensors
    // offered, identified, into the list.
    // The connected probe keeps its entry with its open session. Revision-B probes may
    // need time after power-up, so their counting, opening and identification are
    // retried with waits on the program's clock; the first try of each is made at once.
    const DeviceList &discover();

    // The entry to connect automatically: the only one listed, the preferred serial's,
    // or the first when no serial is preferred. Entries are skipped while
    // otherInstanceRunning answers true (asked for each entry). Null when none.
    DEVICE_SETTINGS *preferredEntry(const QString &preferredSerial, const std::function<bool()> &otherInstanceRunning);

    // Opens a session on dev: init, identification, revisions. A device that is not of
    // the probe family is closed again, marked DEVICE_TYPE_OTHER and not connected. The
    // probe already connected answers true with its record copied into dev.
    bool open(DEVICE_SETTINGS *dev);
    // Closes dev's session (a failing close is only traced); dev has no handle after.
    void closeHandle(DEVICE_SETTINGS *dev);
    // Makes the open record dev the connected probe.
    void take(const DEVICE_SETTINGS &dev);

    // Closes handle. False for HANDLE_NONE. For the current probe the record forgets its
    // session, resource and serial; *forgottenSerial gets the serial it had (the probe to
    // prefer next time; empty when none).
    bool close(ViSession handle, QString *forgottenSerial = nullptr);

    // Suspend after a driver error: the session is closed and the record waits, handle
    // HANDLE_SUSPENDED, for its grace period. False without a probe or while a suspend
    // is already pending.
    bool suspend(qint64 nowMs, QString *forgottenSerial = nullptr);
    bool suspendPending() const { return m_suspendPending; }
    // The grace period of a pending suspend is over: time to try a reconnection.
    bool reconnectionDue(qint64 nowMs) const;
    void endSuspend() { m_suspendPending = false; }

    // A disconnect by menu keeps automatic connection off until a lost connection or a
    // restart.
    bool automaticConnectionAllowed() const { return !m_disconnectedByMenu; }
    void setDisconnectedByMenu(bool byMenu) { m_disconnectedByMenu = byMenu; }
    bool disconnectedByMenu() const { return m_disconnectedByMenu; }
    // A device arrival connects only while there is no probe or it is suspended.
    bool arrivalMayConnect() const { return !isConnected(); }

    int connectionCount() const { return m_connectCount; }
    void countConnection() { ++m_connectCount; }

private:
    // The probes of a family whose count is answered at once (first revision, kernel
    // sensors), and the revision-B probes with their retries.
    void discoverAtOnce(int deviceType, const std::function<void(const DEVICE_SETTINGS &)> &append);
    void discoverRevisionB(const std::function<void(const DEVICE_SETTINGS &)> &append);

    DeviceList m_devices;
    DEVICE_SETTINGS m_current;
    bool m_disconnectedByMenu = false;
    int m_connectCount = 0;
    bool m_suspendPending = false;
    qint64 m_suspendedAtMs = 0;

    friend class VelmoraGUITestAccess;
};
