// The live logging file: choosing its path and layout, what its header says, and the
// message when it cannot be written (the session writes it).
#include "app/VelmoraGUI.h"

#include "app/Prompt.h"
#include "channels/SetupPanel.h"

#include <QStatusBar>

void VelmoraGUI::savePathBrowseClicked()
{
    QString selectedFilter;
    const QString name = Prompt::instance().saveFileName(
        this, tr("Save Data File As"), m_guiSettings.dataPath,
        tr("Text Files (*.txt);;Comma separated text file (*.csv);;wxnow file (*.txt)"), &selectedFilter);
    // Cancelled: the logging path and the layout chosen before stay.
    if (name.isEmpty())
        return;
    m_guiSettings.saveDataPath = name;
    ui.savePathEditControl->setText(name);
    // The filter decides the layout when logging starts; it is not kept between runs.
    m_loggingFileFilter = selectedFilter;
}

AcquisitionSession::LoggingTarget VelmoraGUI::loggingTarget() const
{
    AcquisitionSession::LoggingTarget target;
    target.path = m_guiSettings.saveDataPath;
    target.layout = LoggingFormat::layoutForFilter(m_loggingFileFilter);

    LoggingHeaderInfo &info = target.header;
    info.deviceName = m_connection.current().deviceName;
    info.serialNumber = m_connection.current().serialNumber;
    info.measurementInterval = m_session.interval();
    info.averaging = m_session.averaging();
    info.temperatureUnit = m_session.temperatureUnit();
    for (int k = 0; k < 2; ++k) {
        const SENSOR_CHANNEL ch = static_cast<SENSOR_CHANNEL>(CHANNEL_EXT_TEMPERATURE_1 + k);
        LoggingExternalChannel &ext = info.external[k];
        ext.displayed = m_setupPanel && m_setupPanel->isDisplayedChecked(ch);
        ext.name = m_extChannelName[k];
        ext.minimumCelsius = m_session.channel(ch).validMin;
        ext.maximumCelsius = m_session.channel(ch).validMax;
        ext.r0 = m_thermR0[k];
        ext.t0 = m_thermT0[k];
        ext.beta = m_thermBeta[k];
    }
    return target;
}

void VelmoraGUI::loggingFileFailed(const QString &path, const QString &reason)
{
    Prompt::warning(this, tr("Temperature Sensor Probe GUI - Logging File Error"),
                    tr("The logging file could not be written:\n%1\n(%2)\n\nLogging has stopped. The records "
                       "written before are in the file, and the logged data are kept: you can save them as a "
                       "data file.")
                        .arg(path, reason),
                    QMessageBox::Ok);
    statusBar()->showMessage(tr("Logging stopped: the logging file could not be written"));
}
