#pragma once

#include "app/VelmoraGUI.h"

// Reaches into the main window's private state for tests.
class VelmoraGUITestAccess
{
public:
    explicit VelmoraGUITestAccess(VelmoraGUI &window) : w(window) {}

    DEVICE_SETTINGS &currentDevice() { return w.m_currentDevice; }
    DeviceList &deviceList() { return w.m_deviceList; }
    ChannelState &channel(SENSOR_CHANNEL ch) { return w.m_channels[ch]; }
    int &temperatureUnit() { return w.m_temperatureUnit; }
    QString &tickMessage() { return w.m_tickMessage; }
    QString &loggedExtName(int index) { return w.m_loggedExtName[index]; }
    bool &loggingActive() { return w.m_loggingActive; }
    bool &channelMeasured(SENSOR_CHANNEL ch) { return w.m_channelMeasured[ch]; }
    GuiSettings &guiSettings() { return w.m_guiSettings; }
    QPushButton &statusField(SENSOR_CHANNEL ch) { return w.channelStatusField(ch); }
    QPushButton &deviceField() { return w.m_statusDevice; }
    QLabel &fileStatusLabel() { return w.m_fileStatusLabel; }

    // Reads one channel the way the acquisition tick does, with the channel's own state.
    ViStatus readChannel(SENSOR_CHANNEL ch, double *value = nullptr)
    {
        ChannelState &s = w.m_channels[ch];
        double v = 0.0;
        const ViStatus status = w.getEnvironmentMeasurement(static_cast<DeviceTypes>(w.m_currentDevice.deviceType),
                                                            ch, &s.availability, s.lastValue, s.validMin,
                                                            s.validMax, &s.averageSum, &v);
        if (status == VI_SUCCESS)
            s.lastValue = v;
        if (value)
            *value = v;
        return status;
    }

    // [device access]
    // [acquisition access]
    // [display access]

private:
    VelmoraGUI &w;
};
