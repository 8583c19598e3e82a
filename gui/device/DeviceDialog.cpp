#include "device/DeviceDialog.h"

#include "device/DeviceRules.h"
#include "device/QDoubleClickToolButton.h"
#include "ui_DeviceDialog.h"

#include <QDebug>
#include <QIcon>
#include <QSignalMapper>

namespace {
const QSize kButtonSize(300, 70);
const QSize kPictureSize(64, 64);
const char *const kButtonFont = "MS Shell Dlg2";
constexpr int kButtonFontPoints = 12;
} // namespace

DeviceDialog::DeviceDialog(const DeviceList *list, const DEVICE_SETTINGS *current, QWidget *parent)
    : QDialog(parent), ui(new Ui::DeviceDialogClass)
{
    qRegisterMetaType<const DEVICE_SETTINGS *>("const DEVICE_SETTINGS*");
    ui->setupUi(this);
    m_clickMapper = new QSignalMapper(this);
    m_doubleClickMapper = new QSignalMapper(this);
    connect(m_clickMapper, &QSignalMapper::mappedWidget, this, &DeviceDialog::changeDevice);
    connect(m_doubleClickMapper, &QSignalMapper::mappedWidget, this, &DeviceDialog::connectDevice);

    connect(ui->pushButton_Connect, &QPushButton::clicked, this, &DeviceDialog::deviceConnectClicked);
    connect(ui->pushButton_Rescan, &QPushButton::clicked, this, &DeviceDialog::refreshClicked);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &DeviceDialog::close);

    setDeviceList(list, current);
}

DeviceDialog::~DeviceDialog() = default;

void DeviceDialog::setDeviceList(const DeviceList *list, const DEVICE_SETTINGS *current)
{
    if (!list)
        return;

    m_selectedDevice = nullptr;
    for (const std::unique_ptr<DeviceEntry> &entry : m_deviceEntries) {
        m_clickMapper->removeMappings(entry->button);
        m_doubleClickMapper->removeMappings(entry->button);
        ui->layoutDeviceList->removeWidget(entry->button);
        // The list may be rebuilt from within a button's own signal.
        entry->button->hide();
        entry->button->deleteLater();
    }
    m_deviceEntries.clear();

    bool anyChecked = false;
    for (const DEVICE_SETTINGS &record : *list) {
        auto entry = std::make_unique<DeviceEntry>();
        entry->device.resourceName = record.resourceName;
        entry->device.deviceType = record.deviceType;
        entry->device.deviceName = record.deviceName;
        entry->device.connected = record.connected;
        entry->device.serialNumber = record.serialNumber;

        QDoubleClickToolButton *button = new QDoubleClickToolButton(ui->groupBox);
        button->setFixedSize(kButtonSize);
        button->setFont(QFont(QString::fromLatin1(kButtonFont), kButtonFontPoints));
        QString text = record.deviceName + QLatin1Char('\n') + record.serialNumber;
        const QString kind = deviceKindText(record);
        if (!kind.isEmpty())
            text += QLatin1Char('\n') + kind;
        button->setText(text);
        const QString picture = productPicture(record.deviceType);
        if (!picture.isEmpty())
            button->setIcon(QIcon(picture));
        button->setIconSize(kPictureSize);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setEnabled(true);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        if (isEntryOfCurrentDevice(record.serialNumber, current)) {
            button->setChecked(true);
            anyChecked = true;
        }

        if (!connect(button, &QToolButton::clicked, m_clickMapper, QOverload<>::of(&QSignalMapper::map)))
            qDebug("Signal <clicked> not connected");
        m_clickMapper->setMapping(button, button);
        if (!connect(button, &QDoubleClickToolButton::doubleClicked, m_doubleClickMapper,
                     QOverload<>::of(&QSignalMapper::map)))
            qDebug("Signal <doubleClicked> not connected");
        m_doubleClickMapper->setMapping(button, button);

        ui->layoutDeviceList->addRow(button);
        entry->button = button;
        m_deviceEntries.push_back(std::move(entry));
    }

    ui->pushButton_Connect->setEnabled(anyChecked);
    ui->pushButton_Rescan->setEnabled(true);
}

DeviceDialog::DeviceEntry *DeviceDialog::entryOf(QWidget *button) const
{
    for (const std::unique_ptr<DeviceEntry> &entry : m_deviceEntries) {
        if (entry->button == button)
            return entry.get();
    }
    return nullptr;
}

void DeviceDialog::changeDevice(QWidget *button)
{
    DeviceEntry *entry = entryOf(button);
    if (!entry)
        return;
    m_selectedDevice = &entry->device;
    ui->pushButton_Connect->setEnabled(true);
}

void DeviceDialog::connectDevice(QWidget *button)
{
    DeviceEntry *entry = entryOf(button);
    if (!entry)
        return;
    m_selectedDevice = &entry->device;
    close();
    emit deviceChangeRequest(m_selectedDevice);
}

void DeviceDialog::deviceConnectClicked()
{
    if (m_selectedDevice)
        emit deviceChangeRequest(m_selectedDevice);
    close();
}

void DeviceDialog::refreshClicked()
{
    ui->pushButton_Rescan->setEnabled(false);
    emit deviceListRequest();
    ui->pushButton_Rescan->setEnabled(true);
}
