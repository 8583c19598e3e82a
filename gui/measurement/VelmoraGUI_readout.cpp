// Readout of one channel: driver call, classification, status text, availability
// debounce, unit conversion with offset and the average sum.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "device/ProbeAdapter.h"


QPushButton &VelmoraGUI::channelStatusField(SENSOR_CHANNEL channel)
{
    return *m_channelWidgets[isValidChannel(channel) ? channel : CHANNEL_TEMPERATURE].statusField;
}

ViStatus VelmoraGUI::getEnvironmentMeasurement(DeviceTypes deviceType, SENSOR_CHANNEL channel,
                                               int *channelAvailable, ViReal64 lastValidMeasData,
                                               ViReal64 channelMinValue, ViReal64 channelMaxValue,
                                               ViPReal64 dataAverageBuffer, ViPReal64 validMeasData)
{
    if (!isValidChannel(channel))
        return KVHQX_ERROR_PARAMETER;
    const ViStatus status =
        m_session.getEnvironmentMeasurement(deviceType, channel, channelAvailable, lastValidMeasData, channelMinValue,
                                            channelMaxValue, dataAverageBuffer, validMeasData);
    // A probe that does not answer is suspended (and, after its grace period, reconnected).
    if (kvhqxIsError(status))
        deviceSuspendDisconnectRequest();
    return status;
}

void VelmoraGUI::addOffset(SENSOR_CHANNEL channel, double *value)
{
    if (!isValidChannel(channel) || !value)
        return;
    *value = m_session.shownValue(channel, *value);
}

void VelmoraGUI::sensorAvailable(SENSOR_CHANNEL channel)
{
    if (!isValidChannel(channel))
        return;
    // A channel the user already measures keeps its other settings (whether it is
    // displayed, say); only a channel that was off is switched on as a whole.
    if (!m_session.isMeasured(channel))
        applyMeasuredChecked(channel, true);
    m_session.setAvailability(channel, CHANNEL_AVAILABLE);
    if (m_setupPanel && !m_session.isLogging())
        m_setupPanel->setMeasuredEnabled(channel, true);
    setMeasured(channel, true);
    collectMeasChanActive();
}

void VelmoraGUI::sensorNotAvailable(SENSOR_CHANNEL channel)
{
    if (!isValidChannel(channel))
        return;
    applyMeasuredChecked(channel, false);
    m_session.setAvailability(channel, CHANNEL_NOT_AVAILABLE);
    if (m_setupPanel)
        m_setupPanel->setMeasuredEnabled(channel, false);
    setMeasured(channel, false);
    collectMeasChanActive();
}
