#pragma once

#include "channels/ChannelDefaults.h"
#include "device/DeviceSettings.h"
#include "device/ProbeConnection.h"
#include "files/DataFileReader.h"
#include "files/GuiSettings.h"
#include "files/LoggingFile.h"
#include "files/LoggingFormat.h"
#include "measurement/AcquisitionSession.h"
#include "measurement/LoggedData.h"
#include "measurement/MeasurementSettings.h"
#include "measurement/ChannelStatistics.h"
#include "measurement/SensorChannel.h"
#include "ui_VelmoraGUI.h"
#include "views/Gauges.h"
#include "views/Graphs.h"
#include "views/StatisticsDisplay.h"
#include "views/GraphAxis.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QString>

#include <memory>

class QGroupBox;
class QTimer;
class QwtThermo;
class SetupPanel;
class QwtPlotItem;

// The main window. It owns the form, the dialogs, the device record, the acquisition
// timer and all measurement and configuration state; its operations are spread over
// the subsystem folders (app, device, measurement, views, channels, files, dialogs).
class VelmoraGUI : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through this class (tests/support).
    friend class VelmoraGUITestAccess;

public:
    explicit VelmoraGUI(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VelmoraGUI() override;

    // "major.minor.patch.build" of this program, empty when unknown.
    static QString readApplicationVersion();

    // Read access for the other parts of the program and for tests.
    const ChannelState &channelState(SENSOR_CHANNEL channel) const { return m_session.channel(channel); }
    // The acquisition session: the tick, the logged data, the logging state.
    const AcquisitionSession &session() const { return m_session; }
    const DEVICE_SETTINGS &currentDevice() const { return m_connection.current(); }
    SetupPanel *setupPanel() const { return m_setupPanel; }
    QTimer *acquisitionTimer() const { return m_acquisitionTimer; }
    const QString &tickMessage() const { return m_session.tickMessage(); }
    int temperatureUnit() const { return m_session.temperatureUnit(); }
    Ui::VelmoraGUIClass &form() { return ui; }

public slots:
    // Stored settings into the widgets; runs after the first successful connection.
    void initializeGuiSettings();

    // Channel readout.
    ViStatus getEnvironmentMeasurement(DeviceTypes deviceType, SENSOR_CHANNEL channel, int *channelAvailable,
                                       ViReal64 lastValidMeasData, ViReal64 channelMinValue,
                                       ViReal64 channelMaxValue, ViPReal64 dataAverageBuffer,
                                       ViPReal64 validMeasData);
    void addOffset(SENSOR_CHANNEL channel, double *value);

    // Channel availability.
    void sensorAvailable(SENSOR_CHANNEL channel);
    void sensorNotAvailable(SENSOR_CHANNEL channel);

    // Window.
    void fitLiveDisplay();

    // Actions of the menus and the tool bar.
    void openDataFileClicked();
    void saveDataFileClicked();
    void importConfigurationClicked();
    void exportConfigurationClicked();
    void showDeviceDialog();
    void deviceDisconnectRequest();
    void showDeviceInfos();
    void showZoomPanel();
    void zoomHome();
    void showGrid();
    void clearAllMeasurementsTrue();
    void showSetupPanel();
    void showHelp();
    void visitKorvaneWebsite();
    void viewLicenseClicked();
    void showAboutDialog();

    // Logging box.
    void measIntervalChanged(int interval);
    void averagingActivated(bool active);
    void loggingControlModeChanged(int mode);
    void numberOfSamplesChanged(int samples);
    void durationOfLoggingChanged(double duration);
    void durationUnitChanged(int unit);
    void timeScaleChanged(int mode);
    void savePathBrowseClicked();
    void startStopToggled(bool start);

    // Acquisition. The timer runs acquisitionTimerTick, which starts a reading tick
    // (readDataFromDevice) unless one is still running.
    void acquisitionTimerTick();
    void readDataFromDevice();
    void deviceSuspendDisconnectRequest();
    void autoScaleAnalog(SENSOR_CHANNEL channel, double value);

    // Device.
    void deviceListRequest();
    void deviceChange(const DEVICE_SETTINGS *device);

    // Channel settings (forwarded by the settings dialog).
    void settingsToDefault();
    void setSensMeasuredChecked_1(bool checked);
    void setSensMeasuredChecked_2(bool checked);
    void setSensMeasuredChecked_3(bool checked);
    void setSensMeasuredChecked_4(bool checked);
    void setSensDisplayedChecked_1(bool checked);
    void setSensDisplayedChecked_2(bool checked);
    void setSensDisplayedChecked_3(bool checked);
    void setSensDisplayedChecked_4(bool checked);
    void identifierExtTempNameChanged_1();
    void identifierExtTempNameChanged_2();
    void setSensEqualizedChecked_1(bool checked);
    void setSensEqualizedChecked_3(bool checked);
    void setSensEqualizedChecked_4(bool checked);
    void setSensOffsetChanged_1(double offset);
    void setSensOffsetChanged_2(double offset);
    void setSensOffsetChanged_3(double offset);
    void setSensOffsetChanged_4(double offset);
    void setAnalogRangeMinChanged_1(double value);
    void setAnalogRangeMinChanged_2(double value);
    void setAnalogRangeMinChanged_3(double value);
    void setAnalogRangeMinChanged_4(double value);
    void setAnalogRangeMaxChanged_1(double value);
    void setAnalogRangeMaxChanged_2(double value);
    void setAnalogRangeMaxChanged_3(double value);
    void setAnalogRangeMaxChanged_4(double value);
    void setAnalogRangeLowChanged_1(double value);
    void setAnalogRangeLowChanged_2(double value);
    void setAnalogRangeLowChanged_3(double value);
    void setAnalogRangeLowChanged_4(double value);
    void setAnalogRangeHighChanged_1(double value);
    void setAnalogRangeHighChanged_2(double value);
    void setAnalogRangeHighChanged_3(double value);
    void setAnalogRangeHighChanged_4(double value);
    void sensThermR0Changed_1(double value);
    void sensThermR0Changed_2(double value);
    void sensThermT0Changed_1(double value);
    void sensThermT0Changed_2(double value);
    void sensThermBetaChanged_1(double value);
    void sensThermBetaChanged_2(double value);
    void temperatureUnitChanged(int unit);

    // Settings persistence.
    void readGuiSettings();
    void saveGuiSettings();

    // Device connection.
    void deviceDisconnectRequest(bool connection_lost);
    // Acquisition and logging control.
    void checkDurationInput();
    double getDurationTimeInS();
    void calculateMeasurementSettings();
    // Planned duration and number of samples of a logging control mode, into the results box.
    void updateLoggingTexts(int mode);
    // Live values and statistics, called after every reading tick.
    void displayDataMeas();
    void displayDataLog();
    // Time axis format and graph refresh.
    int setTimeFormat();
    void setGraphDataAndReplot();
    void replotAxisX();
    // Locks (false) or releases (true) the channel settings while logging.
    void setSensEnabled(bool on);
    // Live values and statistics.
    // Graph and channel-settings operations the results box uses.
    int getVecLength();
    void clearMeasPropValues(SENSOR_CHANNEL channel);
    void signalNameChanged();
    // Channel configuration.
    // Thermometer bar ranges and windows of the three temperature channels converted in
    // place from one unit into another.
    void analogRangesCelsiusToFahrenheit();
    void analogRangesCelsiusToKelvin();
    void analogRangesFahrenheitToCelsius();
    void analogRangesFahrenheitToKelvin();
    void analogRangesKelvinToCelsius();
    void analogRangesKelvinToFahrenheit();
    void analogLimitsCelsiusToFahrenheit();
    void analogLimitsCelsiusToKelvin();
    void analogLimitsFahrenheitToCelsius();
    void analogLimitsFahrenheitToKelvin();
    void analogLimitsKelvinToCelsius();
    void analogLimitsKelvinToFahrenheit();
    // External sensor names stored without any other effect.
    void setSensExtName1(const QString &name);
    void setSensExtName2(const QString &name);
    // The statistics row of a channel in the results box.
    void setMeasPropEnabled(SENSOR_CHANNEL channel, bool enabled);
    // Channel settings to their defaults (part of settingsToDefault).
    void setSensDefault();
    // Gauges and the live logging file.
    void setLcdNumbersSmall(SENSOR_CHANNEL channel);
    // Device arrivals.
    // A device arrival from the arrival source: connects a probe whose path names it
    // while none is connected or the connection is suspended. Always answers false, so
    // the arrival is not taken from anyone else who listens.
    bool winEvent(int deviceType, const QString &devicePath);
    // Persistent settings.
    // Prepares nothing; the preferred probe is looked up when the device layer connects.
    void initializeDeviceSettings();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // How long a passing status-bar message stays.
    static constexpr int kStatusMessageMs = 2000;

    // Construction steps.
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void setupStatusBar();
    void connectMenuActions();
    void connectLoggingControls();
    void connectSetupPanel();
    void initializeVariables();
    void initializeGraphs();
    void resetCurvePens();
    void clearAllMeasurements(bool clearGraphs);
    void clearAktualMeasurements();
    void checkVisaRuntime();
    void initializeDevice();
    void registerDeviceNotification();
    bool disconnectDevice(ViSession handle);
    // The connected probe is gone from the record: it becomes the preferred probe and
    // the status bar says so.
    void forgetConnectedProbe(const QString &serial);
    void enableDisableSettings(int mode);
    void collectMeasChanActive();

    // The status-bar field that shows a channel's messages.
    QPushButton &channelStatusField(SENSOR_CHANNEL channel);

    // Form.
    Ui::VelmoraGUIClass ui;

    // The widgets of one channel on the window, in one table built right after the
    // form (index 1 … 4): value label, group box, gauge, status-bar field.
    struct ChannelWidgets {
        QLabel *value = nullptr;
        QGroupBox *box = nullptr;
        QwtThermo *gauge = nullptr;
        QPushButton *statusField = nullptr;
    };
    ChannelWidgets m_channelWidgets[CHANNEL_TABLE_SIZE];
    void buildChannelWidgetTable();

    // Status-bar items, shown by the status bar but owned here.
    QLabel m_fileStatusLabel;
    QPushButton m_statusChannel_1;
    QPushButton m_statusChannel_3;
    QPushButton m_statusChannel_4;
    QPushButton m_statusChannel_2;
    QPushButton m_statusDevice;
    QPushButton m_logoButton;

    // Dialogs (owned).
    SetupPanel *m_setupPanel = nullptr;

    // The probe connection: the device list, the connected probe's record and the rules
    // of discovery, opening, suspend and reconnection (device/ProbeConnection.h).
    ProbeConnection m_connection;

    // Acquisition: the session reads the connected probe (declared after the connection).
    AcquisitionSession m_session{m_connection};
    QTimer *m_acquisitionTimer = nullptr;

    // Channel configuration.
    QString m_extChannelName[2] = {ChannelDefaults::extName(0), ChannelDefaults::extName(1)};

    // Settings.
    GuiSettings m_guiSettings;

    // Device connection.
    // Device dialogs (owned; the elaborated names declare the classes here).
    class DeviceInfos *m_deviceInfos = nullptr;
    class DeviceDialog *m_deviceDialog = nullptr;
    // Measurement range of each channel as read from the probe, in m_measRangeUnit
    // (humidity in %); start values set by initializeVariables.
    double m_measRangeMin[CHANNEL_TABLE_SIZE] = {};
    double m_measRangeMax[CHANNEL_TABLE_SIZE] = {};
    int m_measRangeUnit = Celsius;
    // Thermistor parameters of TH1 [0] and TH2 [1]: ohm, °C, K.
    double m_thermR0[2] = {ChannelDefaults::kThermR0, ChannelDefaults::kThermR0};
    double m_thermT0[2] = {25.0, 25.0};
    double m_thermBeta[2] = {ChannelDefaults::kThermBeta, ChannelDefaults::kThermBeta};
    // Parameters set without a probe (typed or from a file), R0, T0, B: they go to the
    // probe at the next connection instead of being replaced by the probe's.
    bool m_thermHeld[2] = {false, false};
    double m_heldThermistor[2][3] = {};

    // Discovery and connection lifecycle.
    DeviceList enumerateDevices();
    bool isOtherInstanceRunning();
    void autoConnectDevice();
    void connectPreferredDevice();
    bool openDevice(DEVICE_SETTINGS *dev);
    void closeDeviceHandle(DEVICE_SETTINGS *dev);
    bool switchToDevice(DEVICE_SETTINGS *dev);
    bool readDeviceParameters(DEVICE_SETTINGS *dev);
    bool readSensorRange(SENSOR_CHANNEL channel, bool showWarnings);
    // Enables the device actions and boxes and shows the probe in the device field and
    // the information dialog.
    void showConnectedDevice();
    // Reference boxes unchecked and offsets 0 once the probe is gone.
    void resetChannelSettingsAfterDisconnect();
    // The measurement tab in front with its four value labels; no graph actions.
    void showLiveDisplayPage();
    // A reconnection that finds logged data: ends logging, keeps the data; answers the
    // status-bar text that tells so.
    QString keepLoggedDataOverReconnection();
    // Acquisition and logging control.
    // A reading tick is running (possibly inside a message box of its own).
    bool m_tickRunning = false;
    // Start of the measurement; the start label shows the date once a day has passed.
    QDate m_measStartDate;
    QTime m_measStartTime;
    bool m_startLabelShowsDate = false;
    // Settings in force when logging started.
    MeasurementSettings m_measurementSettings;
    // The logged data the results box, graphs and table show: their generation and
    // sample count when last shown.
    quint64 m_shownGeneration = 0;
    int m_shownCount = 0;
    // The samples-changed flag that holds the progress bar, data loaded from a file
    // shown, unsaved data.
    bool m_samplesChanged = false;
    bool m_fileDataShown = false;
    bool m_unsavedData = false;
    // Codes of the last two time axis formats.
    int m_timeFormatCode = 1;
    int m_prevTimeFormatCode = 0;

    // Acquisition steps.
    bool beginLogging();
    // What the window shows when logging ends (or is confirmed ended).
    void endLogging();
    // Ends logging if it runs; otherwise shows the idle state again.
    void stopLogging();
    // The session's logging state on the start/stop button (checked while logging).
    void showLoggingState(AcquisitionSession::State state);
    // The session's signals into the window.
    void connectSession();
    // A channel's measured setting, in the session and in the settings dialog.
    void setMeasured(SENSOR_CHANNEL channel, bool measured);
    void recordMeasurementSettings();
    void markStartDateAfterMidnight();
    void enableLoggingBoxWhileIdle();
    void showLoggingControlWidgets();
    void updateLoggingSettings();
    // Value table operations the logging control uses.
    void setValueTableTimeBase(const QDate &date, const QTime &time, int timeMode);
    void resetValueTable();
    // Live values and statistics.
    // The statistics rows of the results box (views/StatisticsDisplay.h).
    StatisticsDisplay m_statisticsDisplay;
    // Value table operations the statistics use.
    void refreshValueTable();
    // Samples in the logged data (the series of the first channel measured at start).
    int loggedSampleCount() const;
    // The results box, graphs, table and progress show the logged data as they are now,
    // new or not.
    void showLoggedData();
    // Parts of showLoggedData and displayDataMeas.
    void updateStatisticLabels(int count);
    void applyGraphValueRanges(int count);
    void refreshGraphsAndTable();
    void showLiveValue(SENSOR_CHANNEL channel);
    // Channel configuration.
    // Unit before the change in progress; set while values are being converted (the
    // bar range and window slots then leave the box limits alone).
    int m_previousUnit = -1;
    bool m_unitChangeInProgress = false;
    // Curve shown in the graph; edge detection of a channel being switched on.
    bool m_displayed[CHANNEL_TABLE_SIZE] = {};
    bool m_measuredNow[CHANNEL_TABLE_SIZE] = {};
    bool m_measuredBefore[CHANNEL_TABLE_SIZE] = {};
    // Bits 0 … 3 for channels 1 … 4 that are active (measured, or contained in file data).
    int m_activeChannelMask = 0;
    // Channel-settings steps.
    void renewRangeBoxes(SENSOR_CHANNEL channel);
    void applyMeasuredChecked(SENSOR_CHANNEL channel, bool on);
    void applyDisplayedChecked(SENSOR_CHANNEL channel, bool on);
    void applyReference(SENSOR_CHANNEL reference, bool on);
    // The channel has given a reading since the last clearing.
    bool hasReading(SENSOR_CHANNEL channel) const;
    void applyOffset(SENSOR_CHANNEL channel, double offset);
    // The offset into its box and, as far as the box takes it, into the logged data.
    void setOffset(SENSOR_CHANNEL channel, double offset);
    // Bar range and colour window of a channel, both ends at once, as the boxes take them.
    void setBarRange(SENSOR_CHANNEL channel, double minimum, double maximum);
    void setColourWindow(SENSOR_CHANNEL channel, double low, double high);
    // Bar range minimum or maximum, window low or high of a channel.
    void applyBarRange(SENSOR_CHANNEL channel, bool maximum, double value);
    void applyWindow(SENSOR_CHANNEL channel, bool high, double value);
    void setExtNameWidgetsEnabled(SENSOR_CHANNEL channel, bool enabled);
    void redrawUnlessFileData();
    // Thermistor parameter change of TH1 (index 0) or TH2 (index 1).
    void changeThermistorParameter(int index, int parameter, double value);
    ViStatus sendThermistorParams(int index, double r0, double t0, double beta);
    // At a connection: parameters held without a probe are sent to it and checked.
    void sendHeldThermistorParameters();
    // Value table operations the channel settings use.
    void setValueTableHeaders();
    void setValueTableActiveChannels(int mask);
    // Gauges and the live logging file.
    // Bar ranges := measurement ranges; gauges emptied; the dialog's range boxes follow.
    void resetAnalogRangesToSensorRange();
    // Live logging file. Where logging writes its live file, in the layout chosen by the browse dialog, and
    // the header it starts with.
    AcquisitionSession::LoggingTarget loggingTarget() const;
    // The logging file failed: the session has closed it and stopped logging, keeping
    // what was logged; the user is told.
    void loggingFileFailed(const QString &path, const QString &reason);

    // The bar gauges: ranges, colour windows, colours (views/Gauges.h).
    Gauges m_gauges;
    // Filter text picked in the logging path dialog (kept until the program ends).
    QString m_loggingFileFilter;
    // Device arrivals.
    // Source of device arrivals (owned through the parent chain; never unregistered).
    class DeviceArrivalSource *m_deviceNotification = nullptr;
    // Persistent settings.
    // Question for the preferred temperature unit at the first start (owned).
    class TempUnitPanel *m_tempUnitPanel = nullptr;
    // The runtime notice for first-revision probes, when the VISA probe finds no runtime.
    void showVisaRuntimeNotice();
    // About, runtime notice, help.
    // About box (owned, built with the window), runtime notice (owned, built when the
    // runtime check first asks for it) and the program's own document viewer (owned,
    // built the first time the desktop cannot open a document).
    class AboutDialog *m_aboutDialog = nullptr;
    class VISACheck *m_visaCheck = nullptr;
    class HelpViewer *m_helpViewer = nullptr;
    // Hands a local document to the desktop, or shows it in the document viewer.
    void openDocument(const QString &path);
    // Data and configuration files.
    // Measurement data file and configuration file (files/VelmoraGUI_datafile.cpp).
    // saveTextDataFile() puts the new file in place only when it was written completely.
    bool saveTextDataFile(const QString &filename);
    // The identity and settings block of the current settings ("\t" or ";" delimited).
    QByteArray insertDeviceDataAndApplicationSetting(QChar delimiter) const;
    DataFileFormat::SettingsBlock currentSettingsBlock() const;
    // 0: go on saving (settings unchanged since logging started, or put back); 1: cancelled.
    int checkSettingsChanged();
    // Read, check and take over a file; false (after its message) when it was rejected,
    // and then nothing in the window has changed.
    bool readTextDataFile(const QString &filename);
    bool readTextConfigFile(const QString &filename);
    // The reader's result for an accepted file; a rejected one has had its message.
    std::optional<DataFileReader::Result> readSettingsFile(const QString &filename, DataFileReader::Mode mode);
    void clearFileSettings();
    // m_fileSettings into the settings dialog and the logging controls; for a data file
    // also into the measurement settings and the measurement start.
    void takeTestetValuesToWorkWith(bool dataFile);
    void applyExternalNames(const QString names[]);
    void applyLoggingControls(int interval, bool averaging, int loggingControl, int samples, double duration,
                              int durationUnit, int timeScale);
    // The measurement start as "yyyy-MM-dd hh:mm:ss".
    QString measurementStartText() const;
    // The clear-data question; true when the user agrees to lose the unsaved data.
    bool askClearDataQuestion();
    // Settings decoded from the last file read.
    FileSettings m_fileSettings;
    // Graphs, zoom and value table (views/VelmoraGUI_graph.cpp, VelmoraGUI_zoom.cpp,
    // VelmoraGUI_valueTable.cpp): the window's slots of the graphs, forwarded to them.

public:
    // Axis operations of the two graphs.
    void replotGraphs();
    void getAxisScale(GraphAxis axis, double &lower, double &upper);
    void setGraphAxisAutoScale(GraphAxis axis);
    void setGraphAxisScale(GraphAxis axis, double lower, double upper);
    void setAutoScaleRequest(GraphAxis axis, bool on);
    // Position in the zoom stack of plot 1 (temperature) or 2 (humidity); 0 otherwise.
    int getZoomRectIndex(int plot);

public slots:
    void toggleLegendItem(QwtPlotItem *item, bool on);
    void currentTabChanged(int index);

private:
    // Whether the channel's curve is shown by the displayed setting (or the file's channels).
    bool isCurveDisplayed(SENSOR_CHANNEL channel) const;
    bool isCurveShown(SENSOR_CHANNEL channel) const;

    // The graphs, their zoom dialog and time axes (views/Graphs.h); built with the window.
    std::unique_ptr<Graphs> m_graphs;
    class ValueTable *m_valueTable = nullptr;
};
