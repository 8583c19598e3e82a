#include "app/VelmoraGUI.h"

#include "AppVersion.h"
#include "channels/SetupPanel.h"
#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/VISACheck.h"
#include "dialogs/TempUnitPanel.h"
#include "files/SettingsGroup.h"
#include "views/EnvelopeCurve.h"
#include "views/QwtTimeScaleDraw.h"
#include "views/ValueTable.h"
#include "views/ZoomDialog.h"

#include <QApplication>
#include <QGroupBox>

#include <algorithm>
#include <iterator>
#include <qwt_thermo.h>
#include <QDebug>
#include <QTimer>

QString VelmoraGUI::readApplicationVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VELMORA_VERSION_MAJOR)
        .arg(VELMORA_VERSION_MINOR)
        .arg(VELMORA_VERSION_PATCH)
        .arg(VELMORA_VERSION_TWEAK);
}

VelmoraGUI::VelmoraGUI(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    qRegisterMetaType<SENSOR_CHANNEL>("SENSOR_CHANNEL");

    QCoreApplication::setOrganizationName(SettingsIdentity::organizationName());
    QCoreApplication::setOrganizationDomain(SettingsIdentity::organizationDomain());
    QCoreApplication::setApplicationName(SettingsIdentity::applicationName());
    QCoreApplication::setApplicationVersion(readApplicationVersion());

    ui.setupUi(this);
    buildChannelWidgetTable();
    restoreWindowGeometry();
    ui.actionPrepare_Firmware_Update->setVisible(false);

    setupStatusBar();

    m_aboutDialog = new AboutDialog(this);
    m_deviceInfos = new DeviceInfos(this);

    m_setupPanel = new SetupPanel(this);
    connectSetupPanel();
    connectSession();
    // The session starts from what the form and the dialog show before any setting.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_session.setMeasured(ch, m_setupPanel->isMeasuredChecked(ch));
    m_session.setInterval(ui.measIntervalBox->value());
    m_session.setAveraging(ui.enableAveragingCheckBox->isChecked());

    m_tempUnitPanel = new TempUnitPanel(this);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_gauges.attach(ch, m_channelWidgets[ch].gauge);

    m_valueTable = new ValueTable(ui.treeView_Table, &m_session.data());

    initializeVariables();
    initializeGraphs();

    m_connection.current().handle = HANDLE_NONE;

    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_deviceDialog = new DeviceDialog(&m_connection.devices(), &m_connection.current(), this);
    connect(m_deviceDialog, &DeviceDialog::deviceListRequest, this, &VelmoraGUI::deviceListRequest);
    connect(m_deviceDialog, &DeviceDialog::deviceChangeRequest, this, &VelmoraGUI::deviceChange);

    connectMenuActions();
    connectLoggingControls();

    // Start axes: time 0 … 100 on both plots, temperature -25 … 125, humidity 0 … 100.
    setGraphAxisScale(TimeAxis, 0.0, 100.0);
    setGraphAxisScale(TemperatureAxis, -25.0, 125.0);
    setGraphAxisScale(HumidityAxis, 0.0, 100.0);

    settingsToDefault();
    clearAllMeasurements(true);
    clearAktualMeasurements();


    m_acquisitionTimer = new QTimer(this);
    connect(m_acquisitionTimer, &QTimer::timeout, this, &VelmoraGUI::acquisitionTimerTick);
    m_acquisitionTimer->setSingleShot(false);

    readGuiSettings();
    // The stored settings hold from the start, whether or not a probe connects.
    initializeGuiSettings();
    checkVisaRuntime();
    initializeDevice();
    registerDeviceNotification();

    // Steps above may each have pushed a wait cursor; none outlives the constructor.
    for (int i = 0; i < 4; ++i)
        QApplication::restoreOverrideCursor();
}

VelmoraGUI::~VelmoraGUI()
{
    saveGuiSettings();
    saveWindowGeometry();
    disconnectDevice(m_connection.current().handle);

    if (m_acquisitionTimer) {
        m_acquisitionTimer->stop();
        delete m_acquisitionTimer;
        m_acquisitionTimer = nullptr;
    }

    delete m_aboutDialog;
    m_aboutDialog = nullptr;
    delete m_deviceInfos;
    m_deviceInfos = nullptr;
    delete m_setupPanel;
    m_setupPanel = nullptr;
    delete m_tempUnitPanel;
    m_tempUnitPanel = nullptr;
    delete m_deviceDialog;
    m_deviceDialog = nullptr;
    delete m_visaCheck;
    m_visaCheck = nullptr;
    delete m_helpViewer;
    m_helpViewer = nullptr;
    m_graphs.reset();
    delete m_valueTable;
    m_valueTable = nullptr;
}

void VelmoraGUI::buildChannelWidgetTable()
{
    const ChannelWidgets table[CHANNEL_TABLE_SIZE] = {
        {},
        {ui.lcdNumber_1, ui.measChanBox_1, ui.m_thermometer_1, &m_statusChannel_1},
        {ui.lcdNumber_2, ui.measChanBox_2, ui.m_hygrometer, &m_statusChannel_2},
        {ui.lcdNumber_3, ui.measChanBox_3, ui.m_thermometer_2, &m_statusChannel_3},
        {ui.lcdNumber_4, ui.measChanBox_4, ui.m_thermometer_3, &m_statusChannel_4},
    };
    std::copy(std::begin(table), std::end(table), std::begin(m_channelWidgets));

    // The statistics rows: title, then maximum, average, minimum and fluctuation.
    m_statisticsDisplay.attach(CHANNEL_TEMPERATURE, {ui.propMeasTempLabel,
        {ui.maxMeasTempValue, ui.averMeasTempValue, ui.minMeasTempValue, ui.fluctMeasTempValue}});
    m_statisticsDisplay.attach(CHANNEL_HUMIDITY, {ui.propMeasHumLabel,
        {ui.maxMeasHumValue, ui.averMeasHumValue, ui.minMeasHumValue, ui.fluctMeasHumValue}});
    m_statisticsDisplay.attach(CHANNEL_EXT_TEMPERATURE_1, {ui.propMeasTempExt1Label,
        {ui.maxMeasTempExt1Value, ui.averMeasTempExt1Value, ui.minMeasTempExt1Value, ui.fluctMeasTempExt1Value}});
    m_statisticsDisplay.attach(CHANNEL_EXT_TEMPERATURE_2, {ui.propMeasTempExt2Label,
        {ui.maxMeasTempExt2Value, ui.averMeasTempExt2Value, ui.minMeasTempExt2Value, ui.fluctMeasTempExt2Value}});
}

void VelmoraGUI::connectSetupPanel()
{
    SetupPanel *p = m_setupPanel;
    connect(p, &SetupPanel::settingsToDefaultPressed, this, &VelmoraGUI::settingsToDefault);

    connect(p, &SetupPanel::sensMeasuredCheckBox_1, this, &VelmoraGUI::setSensMeasuredChecked_1);
    connect(p, &SetupPanel::sensMeasuredCheckBox_2, this, &VelmoraGUI::setSensMeasuredChecked_2);
    connect(p, &SetupPanel::sensMeasuredCheckBox_3, this, &VelmoraGUI::setSensMeasuredChecked_3);
    connect(p, &SetupPanel::sensMeasuredCheckBox_4, this, &VelmoraGUI::setSensMeasuredChecked_4);

    connect(p, &SetupPanel::sensDisplayedCheckBox_1, this, &VelmoraGUI::setSensDisplayedChecked_1);
    connect(p, &SetupPanel::sensDisplayedCheckBox_2, this, &VelmoraGUI::setSensDisplayedChecked_2);
    connect(p, &SetupPanel::sensDisplayedCheckBox_3, this, &VelmoraGUI::setSensDisplayedChecked_3);
    connect(p, &SetupPanel::sensDisplayedCheckBox_4, this, &VelmoraGUI::setSensDisplayedChecked_4);

    connect(p, &SetupPanel::identifierExtTempName_1, this, &VelmoraGUI::identifierExtTempNameChanged_1);
    connect(p, &SetupPanel::identifierExtTempName_2, this, &VelmoraGUI::identifierExtTempNameChanged_2);

    connect(p, &SetupPanel::sensEqualizedCheckBox_1, this, &VelmoraGUI::setSensEqualizedChecked_1);
    connect(p, &SetupPanel::sensEqualizedCheckBox_3, this, &VelmoraGUI::setSensEqualizedChecked_3);
    connect(p, &SetupPanel::sensEqualizedCheckBox_4, this, &VelmoraGUI::setSensEqualizedChecked_4);

    connect(p, &SetupPanel::sensOffsetBox_1, this, &VelmoraGUI::setSensOffsetChanged_1);
    connect(p, &SetupPanel::sensOffsetBox_2, this, &VelmoraGUI::setSensOffsetChanged_2);
    connect(p, &SetupPanel::sensOffsetBox_3, this, &VelmoraGUI::setSensOffsetChanged_3);
    connect(p, &SetupPanel::sensOffsetBox_4, this, &VelmoraGUI::setSensOffsetChanged_4);

    connect(p, &SetupPanel::analogMinBox_1, this, &VelmoraGUI::setAnalogRangeMinChanged_1);
    connect(p, &SetupPanel::analogMinBox_2, this, &VelmoraGUI::setAnalogRangeMinChanged_2);
    connect(p, &SetupPanel::analogMinBox_3, this, &VelmoraGUI::setAnalogRangeMinChanged_3);
    connect(p, &SetupPanel::analogMinBox_4, this, &VelmoraGUI::setAnalogRangeMinChanged_4);
    connect(p, &SetupPanel::analogMaxBox_1, this, &VelmoraGUI::setAnalogRangeMaxChanged_1);
    connect(p, &SetupPanel::analogMaxBox_2, this, &VelmoraGUI::setAnalogRangeMaxChanged_2);
    connect(p, &SetupPanel::analogMaxBox_3, this, &VelmoraGUI::setAnalogRangeMaxChanged_3);
    connect(p, &SetupPanel::analogMaxBox_4, this, &VelmoraGUI::setAnalogRangeMaxChanged_4);
    connect(p, &SetupPanel::analogLowBox_1, this, &VelmoraGUI::setAnalogRangeLowChanged_1);
    connect(p, &SetupPanel::analogLowBox_2, this, &VelmoraGUI::setAnalogRangeLowChanged_2);
    connect(p, &SetupPanel::analogLowBox_3, this, &VelmoraGUI::setAnalogRangeLowChanged_3);
    connect(p, &SetupPanel::analogLowBox_4, this, &VelmoraGUI::setAnalogRangeLowChanged_4);
    connect(p, &SetupPanel::analogHighBox_1, this, &VelmoraGUI::setAnalogRangeHighChanged_1);
    connect(p, &SetupPanel::analogHighBox_2, this, &VelmoraGUI::setAnalogRangeHighChanged_2);
    connect(p, &SetupPanel::analogHighBox_3, this, &VelmoraGUI::setAnalogRangeHighChanged_3);
    connect(p, &SetupPanel::analogHighBox_4, this, &VelmoraGUI::setAnalogRangeHighChanged_4);

    connect(p, &SetupPanel::sensThermR0_1, this, &VelmoraGUI::sensThermR0Changed_1);
    connect(p, &SetupPanel::sensThermR0_2, this, &VelmoraGUI::sensThermR0Changed_2);
    connect(p, &SetupPanel::sensThermT0_1, this, &VelmoraGUI::sensThermT0Changed_1);
    connect(p, &SetupPanel::sensThermT0_2, this, &VelmoraGUI::sensThermT0Changed_2);
    connect(p, &SetupPanel::sensThermBeta_1, this, &VelmoraGUI::sensThermBetaChanged_1);
    connect(p, &SetupPanel::sensThermBeta_2, this, &VelmoraGUI::sensThermBetaChanged_2);

    connect(p, &SetupPanel::temperatureUnitBox, this, &VelmoraGUI::temperatureUnitChanged);
}

void VelmoraGUI::initializeGuiSettings()
{
    // A copy: the slots below keep m_guiSettings up to date as they run.
    const GuiSettings s = m_guiSettings;

    // Every value goes through the operation a user's change runs, so that the window
    // is in exactly the state it had when the settings were saved. Temperatures are
    // stored in °C: they are applied in °C and converted with everything else by the
    // unit change at the end.
    temperatureUnitChanged(Celsius);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        setMeasured(channel, s.measured[ch]);
        applyMeasuredChecked(channel, s.measured[ch]);
    }
    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        m_setupPanel->setDisplayedChecked(channel, s.displayed[channel]);
        applyDisplayedChecked(channel, s.displayed[channel]);
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        const SENSOR_CHANNEL channel = EXTERNAL_CHANNELS[i];
        m_setupPanel->setExtName(channel, s.extName[i]);
        m_extChannelName[i] = m_setupPanel->getExtName(channel);
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        applyOffset(channel, s.offset[ch]);
        setColourWindow(channel, s.limitLow[ch], s.limitHigh[ch]);
    }

    ui.durationUnitChoice->setCurrentIndex(s.durationUnit);
    ui.measIntervalBox->setValue(s.measurementInterval);
    ui.enableAveragingCheckBox->setChecked(s.averaging);
    m_session.setAveraging(s.averaging);
    ui.loggingControlChoice->setCurrentIndex(s.loggingMode);
    ui.numberOfSamplesValue->setValue(s.numberOfSamples);
    ui.durationOfLoggingValue->setValue(s.durationOfLogging);
    ui.timeScaleChoice->setCurrentIndex(s.timeScaleMode);
    ui.DisplayArea->setCurrentIndex(s.activeDisplayArea);

    temperatureUnitChanged(s.temperatureUnit);
    measIntervalChanged(s.measurementInterval);
    loggingControlModeChanged(s.loggingMode);
    numberOfSamplesChanged(s.numberOfSamples);
    durationOfLoggingChanged(s.durationOfLogging);
    durationUnitChanged(s.durationUnit);
    // Restoring the planned number of samples is no change to a running plan: the
    // progress bar is not held for it.
    m_samplesChanged = false;

    enableDisableSettings(0);
}

void VelmoraGUI::showSetupPanel()
{
    if (m_setupPanel)
        m_setupPanel->show();
}
