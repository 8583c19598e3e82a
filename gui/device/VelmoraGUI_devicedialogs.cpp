// The main window's side of the device dialogs: showing them and refreshing the list
// of probes the selection dialog offers.
#include "app/VelmoraGUI.h"

#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"

#include <QApplication>

void VelmoraGUI::showDeviceInfos()
{
    if (m_deviceInfos)
        m_deviceInfos->show();
}

void VelmoraGUI::deviceListRequest()
{
    if (!m_deviceDialog)
        return;
    const DeviceList found = enumerateDevices();
    m_deviceDialog->setDeviceList(&found, &m_connection.current());
}

void VelmoraGUI::showDeviceDialog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    deviceListRequest();
    QApplication::restoreOverrideCursor();
    if (m_deviceDialog)
        m_deviceDialog->show();
}
