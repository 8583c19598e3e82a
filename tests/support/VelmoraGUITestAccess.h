#pragma once

#include "AcquisitionSessionTestAccess.h"
#include "app/VelmoraGUI.h"
#include "views/Graphs.h"
#include "views/ValueTable.h"

// Reaches into the main window's private state, for what a test cannot reach through
// the window's public reads, its widgets or a simulated probe: internal counters and
// flags, states a probe would take long to produce, steps no user action runs alone.
class VelmoraGUITestAccess
{
public:
    explicit VelmoraGUITestAccess(VelmoraGUI &window) : w(window) {}

    // The device record and the discovered list, as the connection keeps them; the
    // number of connections made.
    DEVICE_SETTINGS &currentDevice() { return w.m_connection.current(); }
    DeviceList &deviceList() { return w.m_connection.devices(); }
    int &connectCount() { return w.m_connection.m_connectCount; }
    // The session's inner state.
    AcquisitionSessionTestAccess session() { return AcquisitionSessionTestAccess(w.m_session); }

    // The gauges with their colour windows, which no widget shows as numbers.
    Gauges &gauges() { return w.m_gauges; }

    // Acquisition and logging control.
    void showVisaRuntimeNotice() { w.showVisaRuntimeNotice(); }
    MeasurementSettings &measurementSettings() { return w.m_measurementSettings; }
    bool &unsavedData() { return w.m_unsavedData; }
    void enableDisableSettings(int dataReadIn) { w.enableDisableSettings(dataReadIn); }
    void initializeVariables() { w.initializeVariables(); }
    void collectMeasChanActive() { w.collectMeasChanActive(); }
    bool saveTextDataFile(const QString &filename) { return w.saveTextDataFile(filename); }

    // Graphs and value table.
    Graphs &graphs() { return *w.m_graphs; }
    ValueTable *valueTable() { return w.m_valueTable; }
    void resetValueTable() { w.resetValueTable(); }

private:
    VelmoraGUI &w;
};
