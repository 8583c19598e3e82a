// The measurement data file and the configuration file of the main window: saving the
// logged data with the settings they were measured with, loading a data file so that
// the window looks as if it had just recorded it, and exporting and importing the
// settings alone. A file is read completely and checked before anything in the window
// changes; a rejected file leaves data, settings and displays as they were.
#include "app/Clock.h"
#include "app/Prompt.h"
#include "app/VelmoraGUI.h"
#include "app/WaitCursor.h"
#include "channels/ChannelRules.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"

#include <QFile>
#include <QStatusBar>

#include <optional>

using namespace DataFileFormat;

namespace {
constexpr int kDurationUnitDays = 3;
const char *const kStartFormat = "yyyy-MM-dd hh:mm:ss";

enum DisplayTab { MeasurementTab = 0, TableTab = 1, GraphTab = 2 };

QString folderOf(const QString &fileName)
{
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')));
}

using ChannelRules::ThermistorParameter;
const ThermistorParameter kThermistorParameters[3] = {ThermistorParameter::R0, ThermistorParameter::T0,
                                                     ThermistorParameter::Beta};
} // namespace

// --- saving ---

void VelmoraGUI::saveDataFileClicked()
{
    if (checkSettingsChanged() != 0)
        return;
    const QString name = Prompt::instance().saveFileName(this, tr("Save Data File As"), m_guiSettings.dataPath,
                                                         tr("Text Files (*.txt)"));
    if (name.isEmpty() || !saveTextDataFile(name))
        return;
    m_guiSettings.dataPath = folderOf(name);
    m_unsavedData = false;
    statusBar()->showMessage(tr("Data saved"), kStatusMessageMs);
}

bool VelmoraGUI::saveTextDataFile(const QString &filename)
{
    const QChar delimiter = delimiterForFileName(filename);
    DataFileWriter::SampleColumns columns;
    columns.temperatureUnit = m_session.temperatureUnit();
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        columns.extName[i] = m_extChannelName[i];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        columns.measured[ch] = m_measurementSettings.measuredAtStart[ch];
        // The probe's lower limit (°C; humidity %) in the display unit, as the samples
        // are: compared in °C, a valid °F reading below -40 could fall under it, and a
        // reading held at the limit (0 in K) would not.
        const double limit = m_session.channel(static_cast<SENSOR_CHANNEL>(ch)).validMin;
        columns.lowerLimit[ch] =
            isTemperatureChannel(ch) ? TemperatureUnits::convertTemperature(limit, Celsius, m_session.temperatureUnit()) : limit;
    }
    const SettingsBlock block = currentSettingsBlock();

    bool saved = false;
    {
        WaitCursor wait;
        saved = DataFileWriter::saveAtomically(filename, [&](QIODevice &out) {
            return DataFileWriter::writeDataFile(out, block, delimiter, m_session.data(), columns);
        });
    }
    if (!saved)
        Prompt::critical(this, tr("INVALID FILE"), tr("Not able to create the data file."), QMessageBox::Ok);
    return saved;
}

QByteArray VelmoraGUI::insertDeviceDataAndApplicationSetting(QChar delimiter) const
{
    return DataFileWriter::settingsBlock(currentSettingsBlock(), delimiter);
}

SettingsBlock VelmoraGUI::currentSettingsBlock() const
{
    SettingsBlock b;
    b.date = m_measStartDate;
    b.time = m_measStartTime;
    b.deviceName = currentDevice().deviceName;
    b.serialNumber = currentDevice().serialNumber;
    b.guiRevision = readApplicationVersion();
    b.driverRevision = currentDevice().driverRevision;
    b.firmwareRevision = currentDevice().firmwareRevision;
    b.temperatureUnit = m_session.temperatureUnit();
    const SetupPanel *p = m_setupPanel;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        ChannelSettings &c = b.channel[ch];
        c.measured = m_session.isMeasured(static_cast<SENSOR_CHANNEL>(ch));
        c.displayed = p && p->isDisplayedChecked(ch);
        c.offset = m_session.offset(static_cast<SENSOR_CHANNEL>(ch));
        c.displayMinimum = p ? p->getAnalogMin(ch) : m_gauges.barMinimum(ch);
        c.displayMaximum = p ? p->getAnalogMax(ch) : m_gauges.barMaximum(ch);
        c.limitLow = p ? p->getAnalogLow(ch) : m_gauges.windowLow(ch);
        c.limitHigh = p ? p->getAnalogHigh(ch) : m_gauges.windowHigh(ch);
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        const SENSOR_CHANNEL ch = EXTERNAL_CHANNELS[i];
        b.extName[i] = m_extChannelName[i];
        b.thermistor[i].r0 = p ? p->getThermR0(ch, SetupBox::Value) : m_thermR0[i];
        b.thermistor[i].t0 = p ? p->getThermT0(ch, SetupBox::Value) : m_thermT0[i];
        b.thermistor[i].beta = p ? p->getThermBeta(ch, SetupBox::Value) : m_thermBeta[i];
    }
    b.measurementInterval = m_session.interval();
    b.averaging = m_session.averaging();
    b.loggingControl = ui.loggingControlChoice->currentIndex();
    b.numberOfSamples = ui.numberOfSamplesValue->value();
    b.durationOfLogging = ui.durationOfLoggingValue->value();
    b.durationUnit = ui.durationUnitChoice->currentIndex();
    b.timeAxisScale = ui.timeScaleChoice->currentIndex();
    return b;
}

int VelmoraGUI::checkSettingsChanged()
{
    const MeasurementSettings &m = m_measurementSettings;
    const SetupPanel *p = m_setupPanel;
    bool changed = false;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (!p)
            break;
        changed = changed || m_session.isMeasured(ch) != m.measuredAtStart[ch] ||
                  p->isDisplayedChecked(ch) != m.displayed[ch] || m_session.offset(ch) != m.offset[ch];
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        changed = changed || m_extChannelName[i] != m.extName[i];
    changed = changed || m_session.temperatureUnit() != m.temperatureUnit ||
              m_session.interval() != m.measurementInterval || m_session.averaging() != m.averaging ||
              ui.loggingControlChoice->currentIndex() != m.loggingControl ||
              ui.numberOfSamplesValue->value() != m.numberOfSamples ||
              ui.durationOfLoggingValue->value() != m.durationOfLogging ||
              ui.durationUnitChoice->currentIndex() != m.durationUnit;
    if (!changed)
        return 0;

    const QMessageBox::StandardButton answer = Prompt::warning(
        this, tr("Temperature Sensor Probe GUI - Setup Warning"),
        tr("Measurement settings have changed since last measurement!\n\n"
           "Click OK to save measurement data with original settings.\n"
           "Click Cancel to continue without saving data."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return 1;

    // The data are saved with the settings they were measured with. The unit goes
    // first: the offsets of the snapshot are in its unit.
    const MeasurementSettings snapshot = m;
    temperatureUnitChanged(snapshot.temperatureUnit);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        setMeasured(ch, snapshot.measuredAtStart[ch]);
        applyMeasuredChecked(ch, snapshot.measuredAtStart[ch]);
        if (m_setupPanel)
            m_setupPanel->setDisplayedChecked(ch, snapshot.displayed[ch]);
        applyDisplayedChecked(ch, snapshot.displayed[ch]);
        applyOffset(ch, snapshot.offset[ch]);
        m_guiSettings.measured[ch] = snapshot.measuredAtStart[ch];
        m_guiSettings.displayed[ch] = snapshot.displayed[ch];
    }
    applyExternalNames(snapshot.extName);
    // The titles, the statistics rows, the table and the legend show the names again.
    signalNameChanged();
    applyLoggingControls(snapshot.measurementInterval, snapshot.averaging, snapshot.loggingControl,
                         snapshot.numberOfSamples, snapshot.durationOfLogging, snapshot.durationUnit,
                         ui.timeScaleChoice->currentIndex());
    enableDisableSettings(0);
    return 0;
}

// --- loading ---

void VelmoraGUI::openDataFileClicked()
{
    const QString name = Prompt::instance().openFileName(this, tr("Load Data file"), m_guiSettings.dataPath,
                                                         tr("Text Files (*.txt)"));
    if (name.isEmpty() || !QFile::exists(name))
        return;
    // Loaded data replace the logged ones: unsaved data are lost only when the user agrees.
    if (ui.actionSave_Data->isEnabled() && m_unsavedData && !askClearDataQuestion())
        return;
    const bool read = readTextDataFile(name);
    m_guiSettings.dataPath = folderOf(name);
    if (read)
        statusBar()->showMessage(tr("Data read"), kStatusMessageMs);
}

bool VelmoraGUI::readTextDataFile(const QString &filename)
{
    std::optional<DataFileReader::Result> result = readSettingsFile(filename, DataFileReader::Mode::Data);
    if (!result)
        return false;

    WaitCursor wait;
    clearAllMeasurements(true);
    // From here on the window shows file data: the logging controls below keep the
    // file's start, and the displays treat the series as loaded.
    m_fileDataShown = true;
    m_graphs->takeAutoScaleRequests();
    m_fileSettings = result->settings;
    takeTestetValuesToWorkWith(true);
    // The samples contain the file's offsets.
    m_session.replaceData(std::move(result->data), m_fileSettings.offset);
    collectMeasChanActive();

    const int count = m_session.data().count();
    if (count <= 1) {
        QApplication::restoreOverrideCursor();
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Data Display Warning"),
                        tr("Only one set of measurement data could be read.\n"
                           "No Graph could be displayed - Table panel will be shown"),
                        QMessageBox::Ok);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ui.DisplayArea->setCurrentIndex(TableTab);
    } else {
        ui.DisplayArea->setCurrentIndex(GraphTab);
    }
    m_fileStatusLabel.setText(QStringLiteral("%1 %2   ").arg(filename, measurementStartText()));

    enableDisableSettings(0);
    if (!m_connection.hasProbe())
        ui.settingsBox->setEnabled(false);
    // Both graphs scale themselves on all axes again, the zoom dialog's three options on.
    zoomHome();
    signalNameChanged();

    // The last sample is what the live displays show.
    m_session.takeLiveValuesFromData();
    showLoggedData();
    return true;
}

std::optional<DataFileReader::Result> VelmoraGUI::readSettingsFile(const QString &filename,
                                                                   DataFileReader::Mode mode)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompt::critical(this, tr("INVALID FILE"), tr("Not able to open the data file."), QMessageBox::Ok);
        return std::nullopt;
    }
    std::optional<DataFileReader::Result> result;
    {
        WaitCursor wait;
        result = DataFileReader::read(file, delimiterForFileName(filename), mode, Clock::instance().currentDateTime(),
                                      m_extChannelName);
    }
    switch (result->status) {
    case DataFileReader::Result::Accepted:
        return result;
    case DataFileReader::Result::OutOfMemory:
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Memory Warning"), tr("Out of memory!"),
                        QMessageBox::Ok);
        return std::nullopt;
    case DataFileReader::Result::Rejected:
        break;
    }
    Prompt::critical(this, tr("Temperature Sensor Probe GUI - Read from File Error"),
                     DataFileReader::errorText(result->errorCore), QMessageBox::Ok, QMessageBox::Ok);
    return std::nullopt;
}

void VelmoraGUI::clearFileSettings()
{
    m_fileSettings.clear();
}

void VelmoraGUI::takeTestetValuesToWorkWith(bool dataFile)
{
    const FileSettings &f = m_fileSettings;
    SetupPanel *p = m_setupPanel;

    // First, so that no duration is clipped by the range of its unit.
    ui.durationUnitChoice->setCurrentIndex(kDurationUnitDays);
    temperatureUnitChanged(f.temperatureUnit);

    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        // A channel whose sensor is missing keeps its selection.
        if (p && p->isMeasuredEnabled(ch)) {
            setMeasured(ch, f.measured[ch] == 1);
            applyMeasuredChecked(ch, f.measured[ch] == 1);
        }
    }
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (p && m_session.isMeasured(ch)) {
            p->setDisplayedChecked(ch, f.displayed[ch] == 1);
            applyDisplayedChecked(ch, f.displayed[ch] == 1);
        }
    }
    applyExternalNames(f.extName);

    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        applyOffset(static_cast<SENSOR_CHANNEL>(ch), f.offset[ch]);
        setBarRange(channel, f.scaleMinimum[ch], f.scaleMaximum[ch]);
        setColourWindow(channel, f.limitLow[ch], f.limitHigh[ch]);
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        const std::optional<double> parameters[3] = {f.thermR0[i], f.thermT0[i], f.thermBeta[i]};
        for (int k = 0; k < 3; ++k) {
            if (parameters[k])
                changeThermistorParameter(i, int(kThermistorParameters[k]), *parameters[k]);
        }
    }
    applyLoggingControls(f.measurementInterval, f.averaging != AveragingOffIndex, f.loggingControl,
                         f.numberOfSamples, f.durationOfLogging, f.durationUnit, f.timeAxisScale);

    if (!dataFile) {
        // Without logged data the start is the file's; held data keep their own start.
        if (m_session.data().isEmpty()) {
            m_measStartDate = f.measurementDate;
            m_measStartTime = f.measurementTime;
            m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
        }
        return;
    }

    // The loaded data were measured with the file's settings, as the boxes now hold
    // them: a duration shrunk to the recorded time (100 s = 1.666… min) or an offset
    // with more decimals than its box is compared with the box before the next save.
    MeasurementSettings &m = m_measurementSettings;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        m.measuredAtStart[ch] = f.measured[ch] == 1;
        m.channelInData[ch] = f.displayed[ch] == 1;
        m.displayed[ch] = f.displayed[ch] == 1;
        m.offset[ch] = m_session.offset(static_cast<SENSOR_CHANNEL>(ch));
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        m.extName[i] = f.extName[i];
    m.temperatureUnit = f.temperatureUnit;
    m.measurementInterval = f.measurementInterval;
    m.averaging = f.averaging != AveragingOffIndex;
    m.loggingControl = f.loggingControl;
    m.numberOfSamples = f.numberOfSamples;
    m.durationOfLogging = ui.durationOfLoggingValue->value();
    m.durationUnit = f.durationUnit;

    m_measStartDate = f.measurementDate;
    m_measStartTime = f.measurementTime;
    ui.timeStartLabel->setText(
        tr("Start of Measurement  %1").arg(m_measStartDate.toString(QStringLiteral("yyyy-MM-dd"))));
    ui.timeStartValue->setText(m_measStartTime.toString(QStringLiteral("hh:mm:ss")));
    m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
    setValueTableTimeBase(m_measStartDate, m_measStartTime, ui.timeScaleChoice->currentIndex());
}

void VelmoraGUI::applyExternalNames(const QString names[])
{
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        m_extChannelName[i] = names[i];
        if (m_setupPanel)
            m_setupPanel->setExtName(EXTERNAL_CHANNELS[i], names[i]);
    }
}

void VelmoraGUI::applyLoggingControls(int interval, bool averaging, int loggingControl, int samples,
                                      double duration, int durationUnit, int timeScale)
{
    ui.measIntervalBox->setValue(interval);
    ui.enableAveragingCheckBox->setChecked(averaging);
    m_session.setAveraging(averaging);
    ui.loggingControlChoice->setCurrentIndex(loggingControl);
    ui.numberOfSamplesValue->setValue(samples);
    ui.durationOfLoggingValue->setValue(duration);
    ui.durationUnitChoice->setCurrentIndex(durationUnit);
    // The unit may have narrowed the box: the duration once more.
    ui.durationOfLoggingValue->setValue(duration);
    ui.timeScaleChoice->setCurrentIndex(timeScale);
}

QString VelmoraGUI::measurementStartText() const
{
    return QDateTime(m_measStartDate, m_measStartTime).toString(QLatin1String(kStartFormat));
}

// --- configuration ---

void VelmoraGUI::exportConfigurationClicked()
{
    const QString name = Prompt::instance().saveFileName(this, tr("Save Configuration File As"),
                                                         m_guiSettings.configPath, tr("Text Files (*.txt)"));
    if (name.isEmpty())
        return;
    const QByteArray block = insertDeviceDataAndApplicationSetting(delimiterForFileName(name));
    const bool saved =
        DataFileWriter::saveAtomically(name, [&](QIODevice &out) { return out.write(block) == block.size(); });
    if (!saved) {
        Prompt::critical(this, tr("INVALID FILE"), tr("Not able to create the config file."), QMessageBox::Ok);
        return;
    }
    m_guiSettings.configPath = folderOf(name);
    statusBar()->showMessage(tr("Configuration saved"), kStatusMessageMs);
}

void VelmoraGUI::importConfigurationClicked()
{
    const QString name = Prompt::instance().openFileName(this, tr("Configuration file"), m_guiSettings.configPath,
                                                         tr("Text Files (*.txt)"));
    if (name.isEmpty() || !QFile::exists(name))
        return;
    const bool read = readTextConfigFile(name);
    m_guiSettings.configPath = folderOf(name);
    if (read)
        statusBar()->showMessage(tr("Configuration read"), kStatusMessageMs);
}

bool VelmoraGUI::readTextConfigFile(const QString &filename)
{
    const std::optional<DataFileReader::Result> result =
        readSettingsFile(filename, DataFileReader::Mode::Configuration);
    if (!result)
        return false;

    WaitCursor wait;
    // Settings only: the logged data, the settings they were measured with and their
    // start stay as they are.
    m_fileSettings = result->settings;
    takeTestetValuesToWorkWith(false);
    showLiveDisplayPage();
    enableDisableSettings(0);
    // The label names the data shown; only without data does it name the configuration.
    if (m_session.data().isEmpty()) {
        m_fileStatusLabel.setText(QStringLiteral("%1 %2").arg(
            filename, QDateTime(m_fileSettings.measurementDate, m_fileSettings.measurementTime)
                          .toString(QLatin1String(kStartFormat))));
    }
    signalNameChanged();
    return true;
}
