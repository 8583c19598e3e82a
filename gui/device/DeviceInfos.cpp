#include "device/DeviceInfos.h"

#include "device/DeviceRules.h"
#include "device/driver/KernelSensorDriver.h"
#include "ui_DeviceInfos.h"

#include <QEvent>
#include <QStandardItemModel>

DeviceInfos::DeviceInfos(QWidget *parent) : QDialog(parent), ui(new Ui::DeviceInfosClass)
{
    ui->setupUi(this);

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("Parameter"), tr("Value")});
    if (m_model->rowCount() < Rows)
        m_model->setRowCount(Rows);
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < 2; ++column)
            m_model->setData(m_model->index(row, column), QString());
    }
    ui->treeView_Infos->setModel(m_model);
    retranslateLabels();
}

DeviceInfos::~DeviceInfos() = default;

void DeviceInfos::retranslateLabels()
{
    const QString labels[Rows] = {tr("Manufacturer:"), tr("Device Name:"), tr("Serial Number:"),
                                  tr("Firmware Revision:"), tr("Driver Revision:"),
                                  tr("Driver Backend:")};
    for (int row = 0; row < Rows; ++row)
        m_model->setData(m_model->index(row, 0), labels[row]);
    ui->treeView_Infos->resizeColumnToContents(0);
    ui->treeView_Infos->resizeColumnToContents(1);
}

void DeviceInfos::setDevice(DEVICE_SETTINGS device)
{
    const QString backend = driverBackendText(device);
    QStringList mapping;
    if (device.deviceType == DEVICE_TYPE_KERNEL_SENSOR)
        mapping = KernelSensors::channelMapping(device.resourceName);
    const QString values[Rows] = {device.manufacturer, device.deviceName, device.serialNumber,
                                  device.firmwareRevision, device.driverRevision, backend};
    for (int row = 0; row < Rows; ++row)
        m_model->setData(m_model->index(row, 1), values[row], Qt::EditRole);

    // A kernel sensor also shows which of its readings each channel shows, one row a
    // channel ("Internal temperature:", "in_temp (in_temp_input)").
    m_model->setRowCount(Rows + mapping.size());
    for (int i = 0; i < mapping.size(); ++i) {
        const QString &line = mapping.at(i);
        const int colon = line.indexOf(QLatin1String(": "));
        m_model->setData(m_model->index(Rows + i, 0), line.left(colon + 1));
        m_model->setData(m_model->index(Rows + i, 1), line.mid(colon + 2));
    }
    ui->treeView_Infos->resizeColumnToContents(0);
}

void DeviceInfos::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("Device Infos"));
        retranslateLabels();
    } else {
        QDialog::changeEvent(event);
    }
}
