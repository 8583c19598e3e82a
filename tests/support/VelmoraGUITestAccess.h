#pragma once

#include "AcquisitionSessionTestAccess.h"
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "views/EnvelopeCurve.h"
#include "views/Graphs.h"
#include "views/QwtTimeScaleDraw.h"
#include "views/ValueTable.h"
#include "views/ZoomDialog.h"

// Reaches into the main window's private state for tests.
class VelmoraGUITestAccess
{
public:
    explicit VelmoraGUITestAccess(VelmoraGUI &window) : w(window) {}

    DEVICE_SETTINGS &currentDevice() { return w.m_connection.current(); }
    DeviceList &deviceList() { return w.m_connection.devices(); }
    // The session's inner state.
    AcquisitionSessionTestAccess session() { return AcquisitionSessionTestAccess(w.m_session); }
    QPushButton &statusField(SENSOR_CHANNEL ch) { return w.channelStatusField(ch); }
    QPushButton &deviceField() { return w.m_statusDevice; }
    QLabel &fileStatusLabel() { return w.m_fileStatusLabel; }

    // Reads one channel the way the acquisition tick does, with the channel's own state.
    ViStatus readChannel(SENSOR_CHANNEL ch, double *value = nullptr)
    {
        ChannelState &s = session().channel(ch);
        double v = 0.0;
        const ViStatus status = w.getEnvironmentMeasurement(static_cast<DeviceTypes>(w.m_connection.current().deviceType),
                                                            ch, &s.availability, s.lastValue, s.validMin,
                                                            s.validMax, &s.averageSum, &v);
        if (status == VI_SUCCESS)
            s.lastValue = v;
        if (value)
            *value = v;
        return status;
    }

    // About, runtime notice, help.
    class AboutDialog *aboutDialog() { return w.m_aboutDialog; }
    class VISACheck *visaCheck() { return w.m_visaCheck; }
    class HelpViewer *helpViewer() { return w.m_helpViewer; }
    void showVisaRuntimeNotice() { w.showVisaRuntimeNotice(); }
    // Device connection.
    bool &disconnectedByMenu() { return w.m_connection.m_disconnectedByMenu; }
    bool &suspendPending() { return w.m_connection.m_suspendPending; }
    int &connectCount() { return w.m_connection.m_connectCount; }
    double &measRangeMin(SENSOR_CHANNEL ch) { return w.m_measRangeMin[ch]; }
    double &measRangeMax(SENSOR_CHANNEL ch) { return w.m_measRangeMax[ch]; }
    double &thermR0(int index) { return w.m_thermR0[index]; }
    double &thermT0(int index) { return w.m_thermT0[index]; }
    double &thermBeta(int index) { return w.m_thermBeta[index]; }
    DeviceInfos *deviceInfos() { return w.m_deviceInfos; }
    DeviceDialog *deviceDialog() { return w.m_deviceDialog; }
    DeviceList enumerateDevices() { return w.enumerateDevices(); }
    bool readSensorRange(SENSOR_CHANNEL ch, bool showWarnings) { return w.readSensorRange(ch, showWarnings); }
    bool readDeviceParameters() { return w.readDeviceParameters(&w.m_connection.current()); }
    void initializeDevice() { w.initializeDevice(); }
    // Acquisition and logging control.
    QDate &measStartDate() { return w.m_measStartDate; }
    QTime &measStartTime() { return w.m_measStartTime; }
    GuiSettings &guiSettings() { return w.m_guiSettings; }
    bool &startLabelShowsDate() { return w.m_startLabelShowsDate; }
    MeasurementSettings &measurementSettings() { return w.m_measurementSettings; }
    bool &unsavedData() { return w.m_unsavedData; }
    void enableDisableSettings(int dataReadIn) { w.enableDisableSettings(dataReadIn); }
    void initializeVariables() { w.initializeVariables(); }
    // Live values and statistics.
    bool &fileDataShown() { return w.m_fileDataShown; }
    void clearAllMeasurements(bool full) { w.clearAllMeasurements(full); }
    void clearAktualMeasurements() { w.clearAktualMeasurements(); }
    // Gauges and the live logging file.
    Gauges &gauges() { return w.m_gauges; }
    void setLoggingThermistor(int index, double r0, double t0, double beta)
    {
        w.m_thermR0[index] = r0;
        w.m_thermT0[index] = t0;
        w.m_thermBeta[index] = beta;
    }
    QString &loggingFileFilter() { return w.m_loggingFileFilter; }
    // The live file at the window's path and layout, with the window's header.
    bool openLoggingFile()
    {
        const AcquisitionSession::LoggingTarget target = w.loggingTarget();
        return w.m_session.openLoggingFile(target.path, target.layout);
    }
    LoggingLayout loggingLayout() const { return w.m_session.loggingLayout(); }
    bool isLoggingFileOpen() const { return w.m_session.isLoggingFileOpen(); }
    void writeLoggingHeader() { w.m_session.writeLoggingHeader(w.loggingTarget().header); }
    // A record with the window's measured channels.
    void writeLoggingRecord(int sampleTime, double t, double h, double e1, double e2)
    {
        const double samples[CHANNEL_TABLE_SIZE] = {0.0, t, h, e1, e2};
        bool measured[CHANNEL_TABLE_SIZE] = {};
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            measured[ch] = w.m_session.isMeasured(ch);
        w.m_session.writeLoggingRecord(sampleTime, samples, measured);
    }
    void closeLoggingFile() { w.m_session.closeLoggingFile(); }
    // Device arrivals.
    DeviceArrivalSource *deviceNotification() { return w.m_deviceNotification; }
    // Channel configuration.
    // What the offset box shows.
    double offset(SENSOR_CHANNEL ch) const { return w.m_setupPanel->getOffset(ch); }
    int &previousUnit() { return w.m_previousUnit; }
    bool &unitChangeInProgress() { return w.m_unitChangeInProgress; }
    int &activeChannelMask() { return w.m_activeChannelMask; }
    QString &extName(int index) { return w.m_extChannelName[index]; }
    void collectMeasChanActive() { w.collectMeasChanActive(); }
    // Persistent settings.
    // Data and configuration files.
    FileSettings &fileSettings() { return w.m_fileSettings; }
    bool saveTextDataFile(const QString &filename) { return w.saveTextDataFile(filename); }
    bool readTextDataFile(const QString &filename) { return w.readTextDataFile(filename); }
    bool readTextConfigFile(const QString &filename) { return w.readTextConfigFile(filename); }
    int checkSettingsChanged() { return w.checkSettingsChanged(); }

    // Graphs, zoom and value table.
    Graphs &graphs() { return *w.m_graphs; }
    ValueTable *valueTable() { return w.m_valueTable; }
    void resetValueTable() { w.resetValueTable(); }
    void refreshValueTable() { w.refreshValueTable(); }
    int setTimeFormat() { return w.setTimeFormat(); }

private:
    VelmoraGUI &w;
};
