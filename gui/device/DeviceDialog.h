#pragma once

#include "device/DeviceSettings.h"

#include <QDialog>

#include <memory>
#include <vector>

class QDoubleClickToolButton;
class QSignalMapper;

namespace Ui {
class DeviceDialogClass;
}

// The device selection dialog: one large button per probe found by discovery. A click
// selects a probe (Connect then asks to switch to it), a double click switches at once;
// Rescan asks the owner for a new discovery.
class DeviceDialog : public QDialog
{
    Q_OBJECT

public:
    // One listed probe: its button and what the dialog keeps of its record.
    struct DeviceEntry {
        QDoubleClickToolButton *button = nullptr;
        DEVICE_SETTINGS device;
    };

    DeviceDialog(const DeviceList *list, const DEVICE_SETTINGS *current, QWidget *parent = nullptr);
    ~DeviceDialog() override;

    // Rebuilds the buttons from list (nothing happens without one); the button of the
    // current probe is checked.
    void setDeviceList(const DeviceList *list, const DEVICE_SETTINGS *current);

    const std::vector<std::unique_ptr<DeviceEntry>> &deviceEntries() const { return m_deviceEntries; }
    const DEVICE_SETTINGS *selectedDevice() const { return m_selectedDevice; }
    Ui::DeviceDialogClass &form() { return *ui; }

signals:
    void deviceChangeRequest(const DEVICE_SETTINGS *device);
    void deviceListRequest();

public slots:
    void changeDevice(QWidget *button);
    void connectDevice(QWidget *button);
    void deviceConnectClicked();
    void refreshClicked();

private:
    DeviceEntry *entryOf(QWidget *button) const;

    std::unique_ptr<Ui::DeviceDialogClass> ui;
    std::vector<std::unique_ptr<DeviceEntry>> m_deviceEntries;
    QSignalMapper *m_clickMapper = nullptr;
    QSignalMapper *m_doubleClickMapper = nullptr;
    // Record of the entry last clicked; it belongs to m_deviceEntries.
    DEVICE_SETTINGS *m_selectedDevice = nullptr;
};
