// The live logging file: choosing its path and layout, opening and closing it, and
// writing its header and one record per logged sample.
#include "app/VelmoraGUI.h"

#include "app/Clock.h"
#include "app/Prompt.h"
#include "channels/SetupPanel.h"

#include <QDebug>
#include <QLocale>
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

bool VelmoraGUI::openLoggingFile()
{
    closeLoggingFile();
    const QString &path = m_guiSettings.saveDataPath;
    const LoggingLayout layout = LoggingFormat::layoutForFilter(m_loggingFileFilter);
    if (path.isEmpty() || layout == LoggingLayout::None)
        return false;
    if (!m_loggingFile.open(path)) {
        qDebug("Not able to open the logging file %s", qPrintable(path));
        return false;
    }
    m_loggingLayout = layout;
    return true;
}

void VelmoraGUI::closeLoggingFile()
{
    m_loggingFile.close();
}

void VelmoraGUI::loggingFileFailed()
{
    const QString path = m_loggingFile.path();
    const QString reason = m_loggingFile.errorString();
    closeLoggingFile();
    if (ui.StartStopButton->isChecked()) {
        ui.StartStopButton->setChecked(false);
        startStopToggled(false);
    }
    qDebug("Not able to write the logging file %s: %s", qPrintable(path), qPrintable(reason));
    Prompt::warning(this, tr("Temperature Sensor Probe GUI - Logging File Error"),
                    tr("The logging file could not be written:\n%1\n(%2)\n\nLogging has stopped. The records "
                       "written before are in the file, and the logged data are kept: you can save them as a "
                       "data file.")
                        .arg(path, reason),
                    QMessageBox::Ok);
    statusBar()->showMessage(tr("Logging stopped: the logging file could not be written"));
}

bool VelmoraGUI::writeLoggingHeader()
{
    if (!m_loggingFile.isOpen())
        return true;

    LoggingHeaderInfo info;
    info.deviceName = m_connection.current().deviceName;
    info.serialNumber = m_connection.current().serialNumber;
    info.measurementInterval = ui.measIntervalBox->value();
    info.averaging = ui.enableAveragingCheckBox->isChecked();
    info.temperatureUnit = m_temperatureUnit;
    for (int k = 0; k < 2; ++k) {
        const SENSOR_CHANNEL ch = EXTERNAL_CHANNELS[k];
        LoggingExternalChannel &ext = info.external[k];
        ext.displayed = m_setupPanel && m_setupPanel->isDisplayedChecked(ch);
        ext.name = m_extChannelName[k];
        ext.minimumCelsius = m_channels[ch].validMin;
        ext.maximumCelsius = m_channels[ch].validMax;
        ext.r0 = m_thermR0[k];
        ext.t0 = m_thermT0[k];
        ext.beta = m_thermBeta[k];
    }
    return m_loggingFile.append(LoggingFormat::header(m_loggingLayout, info));
}

bool VelmoraGUI::writeLoggingRecord(int sampleTime, const double samples[], const bool measured[])
{
    if (!m_loggingFile.isOpen())
        return true;

    const LoggingSample sample{sampleTime,
                               samples[CHANNEL_TEMPERATURE],
                               samples[CHANNEL_HUMIDITY],
                               samples[CHANNEL_EXT_TEMPERATURE_1],
                               samples[CHANNEL_EXT_TEMPERATURE_2],
                               measured[CHANNEL_EXT_TEMPERATURE_1],
                               measured[CHANNEL_EXT_TEMPERATURE_2]};
    // Month names in the user's language, as the system shows dates.
    const QByteArray bytes =
        LoggingFormat::record(m_loggingLayout, sample, Clock::instance().currentDateTime(), QLocale::system());
    return m_loggingFile.append(bytes);
}
