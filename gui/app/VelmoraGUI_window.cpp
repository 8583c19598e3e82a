// Window operations of the main window: geometry kept between runs, status bar,
// action and logging-box wiring, fitting the live display, the quit question.
#include "app/VelmoraGUI.h"

#include "app/Prompt.h"
#include "app/WindowGeometry.h"
#include "channels/SetupPanel.h"
#include "files/SettingsGroup.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QSettings>

namespace {
const char *const kPositionKey = "MainWindow_Position";
const char *const kSizeKey = "MainWindow_Size";
const char *const kStateKey = "MainWindow_State";

// Font family of the status-bar fields and of the fitted value labels.
const char *const kShellFont = "MS Shell Dlg2";

// The settings group that holds the window geometry.
class GeometrySettings : public SettingsGroup
{
public:
    GeometrySettings() : SettingsGroup(SettingsGroup::MainWindow) {}
};
} // namespace

// The pictures are compiled into the library; referring to their registration here
// keeps the linker from dropping them, and registers them before any form loads an icon.
static void registerPictures()
{
    Q_INIT_RESOURCE(VelmoraGUI);
}
Q_CONSTRUCTOR_FUNCTION(registerPictures)

void VelmoraGUI::restoreWindowGeometry()
{
    const QSize screen = WindowGeometry::primaryScreenSize();
    GeometrySettings settings;

    if (!settings.contains(QString::fromLatin1(kStateKey))) {
        settings.setValue(QString::fromLatin1(kStateKey), WindowGeometry::kFirstRunState);
        setGeometry(QRect(WindowGeometry::firstRunPosition(), WindowGeometry::firstRunSize(screen)));
        move(WindowGeometry::firstRunPosition());
        settings.setValue(QString::fromLatin1(kPositionKey), pos());
        settings.setValue(QString::fromLatin1(kSizeKey), size());
    }

    const WindowGeometry::Placement placement =
        WindowGeometry::restore(screen, settings.value(QString::fromLatin1(kPositionKey)).toPoint(),
                                settings.value(QString::fromLatin1(kSizeKey)).toSize(),
                                settings.value(QString::fromLatin1(kStateKey)).toInt());
    move(placement.position);
    resize(placement.size);
    if (placement.maximized)
        setWindowState(Qt::WindowMaximized);
}

void VelmoraGUI::saveWindowGeometry()
{
    const Qt::WindowStates state = windowState();

    // Position and size are those of the normal state, also when the window is
    // maximized or minimized; Qt keeps them, so the window need not be restored
    // (and shown) first.
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    const QPoint frameOffset = frameGeometry().topLeft() - geometry().topLeft();

    GeometrySettings settings;
    settings.setValue(QString::fromLatin1(kPositionKey), normal.topLeft() + frameOffset);
    settings.setValue(QString::fromLatin1(kSizeKey), normal.size());
    settings.setValue(QString::fromLatin1(kStateKey), static_cast<int>(state));
}

void VelmoraGUI::setupStatusBar()
{
    const QString flatStyle = QStringLiteral("QPushButton {border: none;} QPushButton:pressed {border: none;}");
    const QFont fieldFont(QString::fromLatin1(kShellFont), 10);

    m_fileStatusLabel.setStyleSheet(flatStyle);
    m_fileStatusLabel.setFont(fieldFont);

    // Left to right: file messages, channels 1, 3, 4, 2, the connected device.
    QPushButton *const fields[] = {&m_statusChannel_1, &m_statusChannel_3, &m_statusChannel_4,
                                   &m_statusChannel_2, &m_statusDevice};
    statusBar()->addPermanentWidget(&m_fileStatusLabel);
    for (QPushButton *field : fields) {
        field->setFlat(true);
        field->setStyleSheet(flatStyle);
        field->setIconSize(QSize(14, 14));
        if (field != &m_statusChannel_2)
            field->setFont(fieldFont);
        statusBar()->addPermanentWidget(field);
    }

    // The maker's logo in the top-right corner of the menu bar.
    m_logoButton.setFlat(true);
    m_logoButton.setIcon(QIcon(QStringLiteral(":/VelmoraGUI/Resources/KorvaneGmbH.png")));
    m_logoButton.setIconSize(QSize(116, ui.menuBar->sizeHint().height()));
    ui.menuBar->setCornerWidget(&m_logoButton, Qt::TopRightCorner);
}

void VelmoraGUI::connectMenuActions()
{
    connect(ui.actionLoad_Data, &QAction::triggered, this, &VelmoraGUI::openDataFileClicked);
    connect(ui.actionSave_Data, &QAction::triggered, this, &VelmoraGUI::saveDataFileClicked);
    connect(ui.actionImport_Configurations, &QAction::triggered, this, &VelmoraGUI::importConfigurationClicked);
    connect(ui.actionExport_Configurations, &QAction::triggered, this, &VelmoraGUI::exportConfigurationClicked);
    // actionExit is connected to close() by the form.
    connect(ui.actionConnect_Device, &QAction::triggered, this, &VelmoraGUI::showDeviceDialog);
    connect(ui.actionDisconnect_Device, &QAction::triggered, this,
            QOverload<>::of(&VelmoraGUI::deviceDisconnectRequest));
    connect(ui.actionDevice_Infos, &QAction::triggered, this, &VelmoraGUI::showDeviceInfos);
    connect(ui.actionZoom_Panel, &QAction::triggered, this, &VelmoraGUI::showZoomPanel);
    connect(ui.actionZoom_Home, &QAction::triggered, this, &VelmoraGUI::zoomHome);
    connect(ui.actionGrid, &QAction::triggered, this, &VelmoraGUI::showGrid);
    connect(ui.actionClear_Measuremnt_Data, &QAction::triggered, this, &VelmoraGUI::clearAllMeasurementsTrue);
    connect(ui.actionSettings_to_Default, &QAction::triggered, this, &VelmoraGUI::showSetupPanel);
    connect(ui.actionContent, &QAction::triggered, this, &VelmoraGUI::showHelp);
    connect(ui.actionVisit_Korvane_Website, &QAction::triggered, this, &VelmoraGUI::visitKorvaneWebsite);
    connect(ui.actionView_License_Agreement, &QAction::triggered, this, &VelmoraGUI::viewLicenseClicked);
    connect(ui.actionAbout, &QAction::triggered, this, &VelmoraGUI::showAboutDialog);
    connect(&m_logoButton, &QPushButton::clicked, this, &VelmoraGUI::visitKorvaneWebsite);
}

void VelmoraGUI::connectLoggingControls()
{
    connect(ui.measIntervalBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &VelmoraGUI::measIntervalChanged);
    connect(ui.enableAveragingCheckBox, &QCheckBox::clicked, this, &VelmoraGUI::averagingActivated);
    connect(ui.loggingControlChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VelmoraGUI::loggingControlModeChanged);
    connect(ui.numberOfSamplesValue, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &VelmoraGUI::numberOfSamplesChanged);
    connect(ui.durationOfLoggingValue, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VelmoraGUI::durationOfLoggingChanged);
    connect(ui.durationUnitChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VelmoraGUI::durationUnitChanged);
    connect(ui.timeScaleChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VelmoraGUI::timeScaleChanged);
    connect(ui.browseSavePathPushButton, &QPushButton::clicked, this, &VelmoraGUI::savePathBrowseClicked);
    connect(ui.StartStopButton, &QPushButton::clicked, this, &VelmoraGUI::startStopToggled);
}

void VelmoraGUI::fitLiveDisplay()
{
    if (ui.DisplayArea->currentWidget() != ui.tab_measurement)
        return;

    const qreal p = m_channelWidgets[CHANNEL_TEMPERATURE].value->font().pointSizeF();
    QFont f(QString::fromLatin1(kShellFont), qMax(1, static_cast<int>(p)));
    const int w = QFontMetrics(f).horizontalAdvance(QStringLiteral("888.88"));

    // The narrowest value label in use.
    int a = qMin(m_channelWidgets[CHANNEL_TEMPERATURE].value->width(), m_channelWidgets[CHANNEL_HUMIDITY].value->width());
    for (SENSOR_CHANNEL ch : {CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
        if (m_session.isMeasured(ch))
            a = qMin(a, m_channelWidgets[ch].value->width());
    }

    if (const std::optional<double> pointSize = WindowGeometry::fittedPointSize(p, w, a))
        f.setPointSizeF(*pointSize);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_channelWidgets[ch].value->setFont(f);

    const int pipe = WindowGeometry::pipeWidth(a);
    if (pipe != m_channelWidgets[CHANNEL_TEMPERATURE].gauge->pipeWidth()) {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            m_channelWidgets[ch].gauge->setPipeWidth(pipe);
    }
}

void VelmoraGUI::closeEvent(QCloseEvent *event)
{
    const QMessageBox::StandardButton answer = Prompt::warning(
        this, tr("Temperature Sensor Probe GUI - Quit Warning"),
        tr("You may want to save some measurement and/or\nconfiguration data before leaving the program.\n\n"
           "Are you sure you want to quit Temperature Sensor Probe GUI?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}

void VelmoraGUI::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui.retranslateUi(this);
    else
        QMainWindow::changeEvent(event);
}

void VelmoraGUI::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitLiveDisplay();
    resetCurvePens();
}
