// Device arrivals: while no probe is connected (or the connection is suspended), a
// probe plugged in, or a kernel sensor that appears, is connected without user action.
#include "app/VelmoraGUI.h"

#include "device/DeviceArrival.h"

#include <QDebug>

void VelmoraGUI::registerDeviceNotification()
{
    // The source belongs to the window and listens for as long as the window lives.
    m_deviceNotification = createDeviceArrivalSource(this);
    connect(m_deviceNotification, &DeviceArrivalSource::deviceArrived, this, &VelmoraGUI::winEvent);
    const int error = m_deviceNotification->start();
    if (error == 0)
        qDebug("Device Notification Registered.");
    else
        qDebug("RegisterDeviceNotification failed with error '%d'", error);
}

bool VelmoraGUI::winEvent(int deviceType, const QString &devicePath)
{
    qDebug("Device arrived '%d'", deviceType);
    if (deviceType != kDeviceInterfaceBroadcast)
        return false;
    qDebug("Device name: %s", qPrintable(devicePath));
    if (!isArrivalOfProbe(devicePath))
        return false;

    qDebug("device Handle %x", static_cast<unsigned>(m_connection.current().handle));
    // A connected probe is left alone; initializeDevice connects nothing after a
    // disconnect by menu.
    if (m_connection.current().handle == HANDLE_NONE || m_connection.current().handle == HANDLE_SUSPENDED)
        initializeDevice();
    return false;
}
