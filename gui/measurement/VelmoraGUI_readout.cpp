// Readout of one channel: driver call, classification, status text, availability
// debounce, unit conversion with offset and the average sum.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "device/ProbeAdapter.h"

namespace {
typedef void (VelmoraGUI::*MeasuredSlot)(bool);
const MeasuredSlot kMeasuredSlots[CHANNEL_TABLE_SIZE] = {
    nullptr, &VelmoraGUI::setSensMeasuredChecked_1, &VelmoraGUI::setSensMeasuredChecked_2,
    &VelmoraGUI::setSensMeasuredChecked_3, &VelmoraGUI::setSensMeasuredChecked_4};

} // namespace

QString VelmoraGUI::channelStatusName(SENSOR_CHANNEL channel) const
{
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        return tr("Temperature");
    case CHANNEL_HUMIDITY:
        return tr("Humidity");
    case CHANNEL_EXT_TEMPERATURE_1:
        return m_loggedExtName[0];
    case CHANNEL_EXT_TEMPERATURE_2:
        return m_loggedExtName[1];
    }
    return QString();
}

QPushButton &VelmoraGUI::channelStatusField(SENSOR_CHANNEL channel)
{
    switch (channel) {
    case CHANNEL_HUMIDITY:
        return m_statusChannel_2;
    case CHANNEL_EXT_TEMPERATURE_1:
        return m_statusChannel_3;
    case CHANNEL_EXT_TEMPERATURE_2:
        return m_statusChannel_4;
    default:
        return m_statusChannel_1;
    }
}

ViStatus VelmoraGUI::getEnvironmentMeasurement(DeviceTypes deviceType, SENSOR_CHANNEL channel,
                                               int *channelAvailable, ViReal64 lastValidMeasData,
                                               ViReal64 channelMinValue, ViReal64 channelMaxValue,
                                               ViPReal64 dataAverageBuffer, ViPReal64 validMeasData)
{
    if (!isValidChannel(channel))
        return KVHQX_ERROR_PARAMETER;

    const QString name = channelStatusName(channel);
    double reading = 0.0;
    const ViStatus status =
        ProbeAdapter::readChannel(deviceType, m_connection.current().handle, channel, KVHQX_ATTR_CURRENT, &reading);
    if (kvhqxIsError(status)) {
        deviceSuspendDisconnectRequest();
        return status;
    }

    const ReadingClassification taken =
        classifyReading(status, reading, lastValidMeasData, channelMinValue, channelMaxValue, name);
    channelStatusField(channel).setText(taken.statusText);
    m_tickMessage += taken.statusText;

    double value = taken.value;
    const DebounceStep step = debounceAvailability(*channelAvailable, taken.valid);
    if (step.becomesAvailable) {
        sensorAvailable(channel);
        // The gauge shows the display unit with offset; so does its new range.
        double shown = value;
        addOffset(channel, &shown);
        autoScaleAnalog(channel, shown);
    } else if (step.becomesNotAvailable) {
        sensorNotAvailable(channel);
    }
    *channelAvailable = step.newState;

    if (taken.valid) {
        if (step.newState == CHANNEL_AVAILABLE)
            addOffset(channel, &value);
        if (dataAverageBuffer)
            *dataAverageBuffer += value;
    } else if (dataAverageBuffer) {
        *dataAverageBuffer += lastValidMeasData;
    }

    if (validMeasData)
        *validMeasData = value;
    return VI_SUCCESS;
}

void VelmoraGUI::addOffset(SENSOR_CHANNEL channel, double *value)
{
    if (!isValidChannel(channel) || !value)
        return;
    const double offset = m_setupPanel ? m_setupPanel->getOffset(channel) : 0.0;
    *value = convertWithOffset(channel, m_temperatureUnit, offset, *value);
}

void VelmoraGUI::sensorAvailable(SENSOR_CHANNEL channel)
{
    if (!isValidChannel(channel))
        return;
    // A channel the user already measures keeps its other settings (whether it is
    // displayed, say); only a channel that was off is switched on as a whole.
    if (!m_setupPanel->isMeasuredChecked(channel))
        (this->*kMeasuredSlots[channel])(true);
    m_channels[channel].availability = CHANNEL_AVAILABLE;
    if (m_setupPanel) {
        if (!m_loggingActive)
            m_setupPanel->setMeasuredEnabled(channel, true);
        m_setupPanel->setMeasuredChecked(channel, true);
    }
    collectMeasChanActive();
}

void VelmoraGUI::sensorNotAvailable(SENSOR_CHANNEL channel)
{
    if (!isValidChannel(channel))
        return;
    (this->*kMeasuredSlots[channel])(false);
    m_channels[channel].availability = CHANNEL_NOT_AVAILABLE;
    if (m_setupPanel) {
        m_setupPanel->setMeasuredEnabled(channel, false);
        m_setupPanel->setMeasuredChecked(channel, false);
    }
    collectMeasChanActive();
}
