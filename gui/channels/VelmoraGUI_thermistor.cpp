// Thermistor parameters R0, T0 and B of the two external channels: sent to the probe,
// checked against the temperature range the probe reports for them, and taken back
// when that range is not acceptable.
#include "app/Prompt.h"
#include "app/VelmoraGUI.h"
#include "channels/ChannelRules.h"
#include "channels/SetupPanel.h"
#include "device/ProbeAdapter.h"

namespace {
using ChannelRules::ThermistorParameter;

SENSOR_CHANNEL externalChannel(int index)
{
    return index == 0 ? CHANNEL_EXT_TEMPERATURE_1 : CHANNEL_EXT_TEMPERATURE_2;
}
} // namespace

void VelmoraGUI::sensThermR0Changed_1(double value)
{
    changeThermistorParameter(0, int(ThermistorParameter::R0), value);
}
void VelmoraGUI::sensThermR0Changed_2(double value)
{
    changeThermistorParameter(1, int(ThermistorParameter::R0), value);
}
void VelmoraGUI::sensThermT0Changed_1(double value)
{
    changeThermistorParameter(0, int(ThermistorParameter::T0), value);
}
void VelmoraGUI::sensThermT0Changed_2(double value)
{
    changeThermistorParameter(1, int(ThermistorParameter::T0), value);
}
void VelmoraGUI::sensThermBetaChanged_1(double value)
{
    changeThermistorParameter(0, int(ThermistorParameter::Beta), value);
}
void VelmoraGUI::sensThermBetaChanged_2(double value)
{
    changeThermistorParameter(1, int(ThermistorParameter::Beta), value);
}

ViStatus VelmoraGUI::sendThermistorParams(int index, double r0, double t0, double beta)
{
    const DEVICE_SETTINGS &probe = m_connection.current();
    const SENSOR_CHANNEL channel = index == 0 ? CHANNEL_EXT_TEMPERATURE_1 : CHANNEL_EXT_TEMPERATURE_2;
    return ProbeAdapter::setThermistorParams(probe.deviceType, probe.handle, channel, r0, t0, beta);
}

void VelmoraGUI::sendHeldThermistorParameters()
{
    // The probe's own parameters are the members now, and what it falls back to when
    // the held ones give no acceptable range.
    for (int index = 0; index < 2; ++index) {
        if (!m_thermHeld[index])
            continue;
        m_thermHeld[index] = false;
        const double *held = m_heldThermistor[index];
        for (ThermistorParameter which :
             {ThermistorParameter::R0, ThermistorParameter::T0, ThermistorParameter::Beta})
            changeThermistorParameter(index, int(which), held[int(which)]);
    }
}

void VelmoraGUI::changeThermistorParameter(int index, int parameter, double value)
{
    if (index != 0 && index != 1)
        return;
    const ThermistorParameter which = static_cast<ThermistorParameter>(parameter);
    const SENSOR_CHANNEL channel = externalChannel(index);
    double *const member = which == ThermistorParameter::R0   ? &m_thermR0[index]
                           : which == ThermistorParameter::T0 ? &m_thermT0[index]
                                                              : &m_thermBeta[index];

    auto send = [&](double r0, double t0, double beta) {
        if (!kvhqxIsError(sendThermistorParams(index, r0, t0, beta)))
            return true;
        deviceDisconnectRequest(true);
        return false;
    };
    auto showMember = [&] {
        if (!m_setupPanel)
            return;
        switch (which) {
        case ThermistorParameter::R0:
            m_setupPanel->setThermR0(channel, SetupBox::Value, *member);
            break;
        case ThermistorParameter::T0:
            m_setupPanel->setThermT0(channel, SetupBox::Value, *member);
            break;
        case ThermistorParameter::Beta:
            m_setupPanel->setThermBeta(channel, SetupBox::Value, *member);
            break;
        }
    };

    // Without a probe the value is kept, shown and saved, and the probe gets it when it
    // is connected: a file's parameters are not lost, nor what the user typed.
    if (m_connection.current().handle == HANDLE_NONE) {
        *member = value;
        m_heldThermistor[index][0] = m_thermR0[index];
        m_heldThermistor[index][1] = m_thermT0[index];
        m_heldThermistor[index][2] = m_thermBeta[index];
        m_thermHeld[index] = true;
        showMember();
        return;
    }

    const double r0 = which == ThermistorParameter::R0 ? value : m_thermR0[index];
    const double t0 = which == ThermistorParameter::T0 ? value : m_thermT0[index];
    const double beta = which == ThermistorParameter::Beta ? value : m_thermBeta[index];
    // A lost probe ends here: its warning has been shown, and there is no range to check.
    if (!send(r0, t0, beta)) {
        showMember();
        return;
    }

    if (readSensorRange(channel, false)) {
        *member = value;
    } else if (m_connection.current().handle != HANDLE_NONE) {
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Thermistor Parameter Error"),
                        ChannelRules::thermistorRejectedText(which), QMessageBox::Ok);
        // The probe gets its previous parameters back, and with them its previous range.
        if (send(m_thermR0[index], m_thermT0[index], m_thermBeta[index]))
            readSensorRange(channel, false);
    }
    showMember();
}
