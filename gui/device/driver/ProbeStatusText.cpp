#include "device/driver/ProbeStatusText.h"

#include <cstring>

QString probeStatusText(ViStatus status)
{
    switch (static_cast<uint32_t>(status)) {
    case VI_SUCCESS:
        return QStringLiteral("Success.");
    case 0x3FFC0901u:
        return QStringLiteral("Warning: the measured value is above the sensor's range (overflow).");
    case 0x3FFC0902u:
        return QStringLiteral("Warning: no new measured value is available yet.");
    case 0x3FFC0903u:
        return QStringLiteral("Warning: the sensor answered no value (is a sensor connected?).");
    case 0xBFFC08FBu:
        return QStringLiteral("The measured value is not valid.");
    case 0xBFFC04F6u:
        return QStringLiteral("Invalid parameter: channel, attribute, value or buffer not accepted.");
    case 0xBFFC0904u:
        return QStringLiteral("Not supported: this device has no such function (a kernel sensor has no "
                              "thermistor parameters).");
    case 0xBFFF0001u:
        return QStringLiteral("Error: no open session with this handle.");
    case 0xBFFF0002u:
        return QStringLiteral("Error: no probe found with this resource string.");
    case 0xBFFF0003u:
        return QStringLiteral("Error: the connection to the probe was lost (probe removed).");
    case 0xBFFF0004u:
        return QStringLiteral("Error: the probe did not answer in time.");
    case 0xBFFF0005u:
        return QStringLiteral("Error: communication on the probe bus failed.");
    case 0xBFFF0006u:
        return QStringLiteral("Error: the sensor's readings may not be read by this user (permission denied).");
    default:
        break;
    }
    const QString code =
        QStringLiteral("0x") + QString::number(static_cast<uint32_t>(status), 16).toUpper().rightJustified(8, '0');
    return kvhqxIsError(status) ? QStringLiteral("Error: unknown device error %1.").arg(code)
                                : QStringLiteral("Unknown status %1.").arg(code);
}

void copyDriverText(const QString &text, ViChar *buffer)
{
    const QByteArray bytes = text.toUtf8().left(255);
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
}
