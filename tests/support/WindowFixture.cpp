#include "WindowFixture.h"

#include "UserInput.h"

#include "device/DeviceDialog.h"
#include "device/InstanceCheck.h"
#include "device/QDoubleClickToolButton.h"
#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QApplication>
#include <QMouseEvent>
#include <QStatusBar>
#include <QAction>

#include <qwt_plot.h>

namespace {
const char *const kPreferredSerialKey = "Device Serial Number";
} // namespace

void WindowFixture::clearStore()
{
    for (SettingsGroup::Group g : {SettingsGroup::AppSettings, SettingsGroup::DeviceSettings,
                                   SettingsGroup::MainWindow, SettingsGroup::VisaCheck})
        SettingsGroup::clear(g);
}

void WindowFixture::setPreferredSerial(const QString &serial)
{
    SettingsGroup group(SettingsGroup::DeviceSettings);
    if (serial.isNull())
        group.remove(QLatin1String(kPreferredSerialKey));
    else
        group.setValue(QLatin1String(kPreferredSerialKey), serial);
}

QVariant WindowFixture::preferredSerial()
{
    SettingsGroup group(SettingsGroup::DeviceSettings);
    return group.value(QLatin1String(kPreferredSerialKey));
}

WindowFixture::WindowFixture() : m_probes(std::make_unique<SimProbeFixture>(QList<SimProbeBuilder>{}))
{
    clearStore();
    // A store that has its unit: no first-start question unless a test wants one.
    store(GuiSettings());
}

WindowFixture::~WindowFixture()
{
    m_access.reset();
    m_window.reset();
    clearStore();
    // A test may have made another instance of the program appear.
    InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);
}

void WindowFixture::probes(const QList<SimProbeBuilder> &probes)
{
    m_probes.reset();
    m_probes = std::make_unique<SimProbeFixture>(probes);
}

void WindowFixture::probes(const QByteArray &description)
{
    m_probes.reset();
    m_probes = std::make_unique<SimProbeFixture>(description);
}

void WindowFixture::store(const GuiSettings &settings)
{
    SettingsGroup group(SettingsGroup::AppSettings);
    AppSettingsStore::writeKeys(group, settings);
}

GuiSettings WindowFixture::stored() const
{
    SettingsGroup group(SettingsGroup::AppSettings);
    GuiSettings s;
    const std::optional<int> unit = AppSettingsStore::readKeys(group, s);
    s.temperatureUnit = unit ? *unit : -1;
    return s;
}

void WindowFixture::start(TimerMode timer)
{
    quit();
    m_window = std::make_unique<VelmoraGUI>();
    m_access = std::make_unique<VelmoraGUITestAccess>(*m_window);
    if (timer == TestDrivesTicks)
        m_window->acquisitionTimer()->stop();
}

void WindowFixture::open(const SimProbeBuilder &probe, DeviceTypes deviceType)
{
    probes(probe);
    start();

    // Whatever the connection did at construction, every read count starts again and
    // the window reads through this session.
    m_probes->bus().reset();
    ViSession session = 0;
    const QByteArray resource = probe.resourceName().toLatin1();
    const ViStatus status = deviceType == DEVICE_TYPE_HQX01
                                ? KVHQX_init(resource.constData(), VI_FALSE, VI_FALSE, &session)
                                : KVHQXB_init(resource.constData(), VI_FALSE, VI_FALSE, &session);
    if (status != VI_SUCCESS)
        qFatal("WindowFixture::open: the simulated probe %s does not open", resource.constData());
    DEVICE_SETTINGS &device = m_access->currentDevice();
    device.handle = session;
    device.deviceType = deviceType;
    device.connected = true;
    device.resourceName = probe.resourceName();
    device.serialNumber = probe.serialNumber();

    ui().StartStopButton->setChecked(false);
    AcquisitionSessionTestAccess engine = m_access->session();
    engine.state() = AcquisitionSession::State::Idle;
    engine.temperatureUnit() = Celsius;
    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        ChannelState &state = engine.channel(channel);
        state.availability = CHANNEL_UNKNOWN;
        state.averageSum = 0.0;
        state.lastValue = NO_VALUE_YET;
        panel().setMeasuredChecked(channel, true);
        engine.setMeasured(channel, true);
        panel().setDisplayedChecked(channel, true);
        panel().setOffsetBox(channel, SetupBox::Value, 0.0);
        engine.setOffset(channel, 0.0);
        engine.loggedSeries(channel).clear();
    }
    engine.clearRefreshRequests();
    engine.loggedRemarks().clear();
    engine.tickCount() = 0;
    engine.ticksSinceSample() = 0;
    engine.lastSampleTick() = 0;
    ui().savePathEditControl->clear();
    configure(1, false);
}

void WindowFixture::configure(int interval, bool averaging, int loggingControl)
{
    ui().measIntervalBox->setValue(interval);
    UserInput::clickTo(ui().enableAveragingCheckBox, averaging);
    ui().loggingControlChoice->setCurrentIndex(loggingControl);
    m_window->loggingControlModeChanged(loggingControl);
}

QDoubleSpinBox *WindowFixture::panelBox(const QString &objectName)
{
    return panel().findChild<QDoubleSpinBox *>(objectName);
}

QString WindowFixture::panelLabel(const QString &objectName)
{
    const QLabel *label = panel().findChild<QLabel *>(objectName);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(objectName);
}

void WindowFixture::chooseUnit(int unit)
{
    panel().findChild<QComboBox *>(QStringLiteral("temperatureUnitValue"))->setCurrentIndex(unit);
}

void WindowFixture::clickInPanel(const QString &objectName)
{
    QAbstractButton *button = panel().findChild<QAbstractButton *>(objectName);
    if (!button)
        qFatal("WindowFixture::clickInPanel: no button %s", qPrintable(objectName));
    button->click();
}

QColor WindowFixture::barColour(SENSOR_CHANNEL ch)
{
    const QwtThermo &thermo = gauge(ch);
    const QwtInterval scale(thermo.lowerBound(), thermo.upperBound());
    return QColor::fromRgb(thermo.colorMap()->rgb(scale, (scale.minValue() + scale.maxValue()) / 2.0));
}

int WindowFixture::messageCount(const QString &title, const QString &text) const
{
    int n = 0;
    for (const ScriptedPrompt::Message &m : m_prompt.messages()) {
        if (m.title == title && (text.isNull() || m.text == text))
            ++n;
    }
    return n;
}

void WindowFixture::startOn(const SimProbeBuilder &probe)
{
    probes(probe);
    start();
    if (m_window->currentDevice().handle == HANDLE_NONE)
        ADD_FAILURE() << "the window did not connect to " << probe.serialNumber().toStdString();
}

void WindowFixture::quit()
{
    m_access.reset();
    m_window.reset();
}

void WindowFixture::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        m_clock.advanceMs(1000);
        m_window->acquisitionTimerTick();
    }
}

void WindowFixture::startLogging()
{
    if (!ui().StartStopButton->isChecked())
        ui().StartStopButton->click();
    // Logging start restarts the timer; the test keeps driving the ticks.
    m_window->acquisitionTimer()->stop();
}

void WindowFixture::stopLogging()
{
    if (ui().StartStopButton->isChecked())
        ui().StartStopButton->click();
}

void WindowFixture::logSamples(int n)
{
    configure(1, false);
    startLogging();
    tick(n - 1);
    stopLogging();
    const int logged = m_window->session().data().series[CHANNEL_TEMPERATURE].size();
    if (logged != n)
        ADD_FAILURE() << "logging took " << logged << " samples instead of " << n;
}

QString WindowFixture::deviceFieldText()
{
    const QPushButton *field = deviceField();
    return field ? field->text() : QStringLiteral("<no status field>");
}

DeviceList WindowFixture::listedDevices()
{
    DeviceList listed;
    if (const DeviceDialog *dialog = m_window->findChild<DeviceDialog *>()) {
        for (const std::unique_ptr<DeviceDialog::DeviceEntry> &entry : dialog->deviceEntries())
            listed.append(entry->device);
    }
    return listed;
}

void WindowFixture::chooseDevice(const QString &serial)
{
    ui().actionConnect_Device->trigger();
    DeviceDialog *dialog = m_window->findChild<DeviceDialog *>();
    if (dialog) {
        for (const std::unique_ptr<DeviceDialog::DeviceEntry> &entry : dialog->deviceEntries()) {
            if (entry->device.serialNumber == serial) {
                const QPoint centre = entry->button->rect().center();
                QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(centre), QPointF(entry->button->mapToGlobal(centre)),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(entry->button, &press);
                return;
            }
        }
    }
    ADD_FAILURE() << "the device dialog does not list " << serial.toStdString();
}

bool WindowFixture::asksBeforeClearing()
{
    const QString title = QStringLiteral("Temperature Sensor Probe GUI - Clear Data Warning");
    const int asked = messageCount(title);
    // (Without the question the answer stays scripted for the next one.)
    m_prompt.answerMessage(QMessageBox::Cancel);
    ui().actionClear_Measuremnt_Data->trigger();
    return messageCount(title) > asked;
}

QwtPlot *WindowFixture::graphPagePlot(int index)
{
    QLayoutItem *item = ui().verticalLayout_tabGraph->itemAt(index);
    return item ? qobject_cast<QwtPlot *>(item->widget()) : nullptr;
}

QLabel *WindowFixture::fileStatusField()
{
    const QList<QLabel *> labels = m_window->statusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return labels.isEmpty() ? nullptr : labels.first();
}

QPushButton *WindowFixture::statusField(SENSOR_CHANNEL ch)
{
    static const int kPosition[CHANNEL_TABLE_SIZE] = {-1, 0, 3, 1, 2};
    const QList<QPushButton *> fields =
        m_window->statusBar()->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    const int at = ch >= FIRST_CHANNEL && ch <= LAST_CHANNEL ? kPosition[ch] : -1;
    return at >= 0 && at < fields.size() ? fields.at(at) : nullptr;
}

QPushButton *WindowFixture::deviceField()
{
    const QList<QPushButton *> fields =
        m_window->statusBar()->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    return fields.size() == 5 ? fields.last() : nullptr;
}
