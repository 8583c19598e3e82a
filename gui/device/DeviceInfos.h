#pragma once

#include "device/DeviceSettings.h"

#include <QDialog>

#include <memory>

class QStandardItemModel;

namespace Ui {
class DeviceInfosClass;
}

// Shows the identification of the connected probe as a table of parameter and value,
// and which driver backend (a loaded driver library, the simulated probes or the Linux
// kernel) serves it; for a kernel sensor also which of its readings each channel shows.
// The values stay until the next setDevice; a disconnect does not clear them.
class DeviceInfos : public QDialog
{
    Q_OBJECT

public:
    enum { Rows = 6 };

    explicit DeviceInfos(QWidget *parent = nullptr);
    ~DeviceInfos() override;

    void setDevice(DEVICE_SETTINGS device);
    // Writes the row labels in the current language and sizes the columns.
    void retranslateLabels();

    QStandardItemModel *model() const { return m_model; }

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::DeviceInfosClass> ui;
    QStandardItemModel *m_model = nullptr;
};
