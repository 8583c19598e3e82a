// The window's graph slots: the graphs themselves are views/Graphs; the window builds
// them, tells them which curves are shown and forwards its slots to them.
#include "app/Clock.h"
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "views/Graphs.h"

void VelmoraGUI::initializeGraphs()
{
    m_graphs = std::make_unique<Graphs>(
        this, ui.verticalLayout_tabGraph, &m_session.data(),
        [this](SENSOR_CHANNEL ch) { return isCurveDisplayed(ch); }, [this](SENSOR_CHANNEL ch) { return isCurveShown(ch); },
        m_session.temperatureUnit());
    m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
    ui.actionGrid->setText(tr("Hide Grid"));
    connect(ui.DisplayArea, &QTabWidget::currentChanged, this, &VelmoraGUI::currentTabChanged);
}

bool VelmoraGUI::isCurveDisplayed(SENSOR_CHANNEL channel) const
{
    return m_setupPanel ? m_setupPanel->isDisplayedChecked(channel) : m_displayed[channel];
}

bool VelmoraGUI::isCurveShown(SENSOR_CHANNEL channel) const
{
    return m_fileDataShown ? m_measurementSettings.channelInData[channel] : isCurveDisplayed(channel);
}

void VelmoraGUI::setGraphDataAndReplot()
{
    if (m_graphs)
        m_graphs->setGraphDataAndReplot();
}

int VelmoraGUI::getVecLength()
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (m_measurementSettings.channelInData[ch])
            return m_session.data().series[ch].size();
    }
    return 0;
}

void VelmoraGUI::resetCurvePens()
{
    if (m_graphs)
        m_graphs->resetCurvePens();
}

void VelmoraGUI::replotGraphs()
{
    m_graphs->replotGraphs();
}

void VelmoraGUI::toggleLegendItem(QwtPlotItem *item, bool on)
{
    m_graphs->toggleLegendItem(item, on);
}

void VelmoraGUI::currentTabChanged(int index)
{
    for (QLabel *label : {ui.lcdNumber_1, ui.lcdNumber_2, ui.lcdNumber_3, ui.lcdNumber_4})
        label->setVisible(index == 0);
    for (QAction *action : {ui.actionZoom_Panel, ui.actionZoom_Home, ui.actionGrid})
        action->setVisible(index == 2);
    ui.tab_measurement->update();
}

void VelmoraGUI::showGrid()
{
    ui.actionGrid->setText(m_graphs->toggleGrid() ? tr("Show Grid") : tr("Hide Grid"));
}

void VelmoraGUI::getAxisScale(GraphAxis axis, double &lower, double &upper)
{
    m_graphs->getAxisScale(axis, lower, upper);
}

void VelmoraGUI::setGraphAxisAutoScale(GraphAxis axis)
{
    m_graphs->setGraphAxisAutoScale(axis);
}

void VelmoraGUI::setGraphAxisScale(GraphAxis axis, double lower, double upper)
{
    m_graphs->setGraphAxisScale(axis, lower, upper);
}

void VelmoraGUI::setAutoScaleRequest(GraphAxis axis, bool on)
{
    m_graphs->setAutoScaleRequest(axis, on);
}

int VelmoraGUI::getZoomRectIndex(int plot)
{
    return m_graphs->getZoomRectIndex(plot);
}

void VelmoraGUI::replotAxisX()
{
    if (m_graphs)
        m_graphs->replotAxisX();
}

int VelmoraGUI::setTimeFormat()
{
    if (!m_graphs)
        return m_timeFormatCode;
    return m_graphs->setTimeFormat(ui.timeScaleChoice->currentIndex(),
                                   m_measStartDate == Clock::instance().currentDate(), m_timeFormatCode);
}
