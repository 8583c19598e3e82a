// Placeholders for main-window operations whose features are not built yet.
// Each one only leaves a trace line; it is deleted here when the real operation lands
// beside the feature it belongs to.
#include "app/VelmoraGUI.h"

#include <QDebug>

namespace {
void pendingFeature(const char *operation)
{
    qDebug("VelmoraGUI: '%s' is not built yet", operation);
}
} // namespace

// --- device (connection lifecycle, device dialogs) ---

// --- acquisition loop, logging control, live values and statistics, gauges ---

// --- graphs, time axis, zoom, value table ---
int VelmoraGUI::setTimeFormat()
{
    pendingFeature("setTimeFormat");
    return m_timeFormatCode;
}
void VelmoraGUI::setGraphDataAndReplot()
{
    pendingFeature("setGraphDataAndReplot");
}
void VelmoraGUI::replotAxisX()
{
    pendingFeature("replotAxisX");
}
void VelmoraGUI::setTimeAxesBase(const QDate &, const QTime &)
{
    pendingFeature("setTimeAxesBase");
}
void VelmoraGUI::setValueTableTimeBase(const QDate &, const QTime &, int)
{
    pendingFeature("setValueTableTimeBase");
}
void VelmoraGUI::resetValueTable()
{
    pendingFeature("resetValueTable");
}
bool VelmoraGUI::isZoomAutoScale(int) const
{
    pendingFeature("isZoomAutoScale");
    return false;
}
void VelmoraGUI::resetZoomBases()
{
    pendingFeature("resetZoomBases");
}
void VelmoraGUI::setPlotAxisTitles(const QString &, const QString &)
{
    pendingFeature("setPlotAxisTitles");
}
void VelmoraGUI::showZoomPanel()
{
    pendingFeature("showZoomPanel");
}
void VelmoraGUI::zoomHome()
{
    pendingFeature("zoomHome");
}
void VelmoraGUI::showGrid()
{
    pendingFeature("showGrid");
}
void VelmoraGUI::initializeGraphs()
{
    pendingFeature("initializeGraphs");
}
void VelmoraGUI::resetCurvePens()
{
    pendingFeature("resetCurvePens");
}
int VelmoraGUI::getVecLength()
{
    pendingFeature("getVecLength");
    // Until the graph counts its own samples: the length of the logged series.
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (m_measurementSettings.channelInData[ch])
            return m_loggedData.series[ch].size();
    }
    return 0;
}
void VelmoraGUI::getCurveDataRange(GraphAxis, double &minimum, double &maximum)
{
    pendingFeature("getCurveDataRange");
    minimum = 0.0;
    maximum = 100.0;
}
void VelmoraGUI::applyNarrowAxisWindow(GraphAxis, double, double)
{
    pendingFeature("applyNarrowAxisWindow");
}
void VelmoraGUI::refreshValueTable()
{
    pendingFeature("refreshValueTable");
}
void VelmoraGUI::setCurveAttached(SENSOR_CHANNEL, bool)
{
    pendingFeature("setCurveAttached");
}
void VelmoraGUI::setTemperaturePlotVisible(bool)
{
    pendingFeature("setTemperaturePlotVisible");
}
void VelmoraGUI::setHumidityPlotVisible(bool)
{
    pendingFeature("setHumidityPlotVisible");
}
void VelmoraGUI::styleLegendItems()
{
    pendingFeature("styleLegendItems");
}
void VelmoraGUI::setExternalCurveTitles(const QString &, const QString &)
{
    pendingFeature("setExternalCurveTitles");
}
void VelmoraGUI::setValueTableHeaders()
{
    pendingFeature("setValueTableHeaders");
}
void VelmoraGUI::setValueTableActiveChannels(int)
{
    pendingFeature("setValueTableActiveChannels");
}
void VelmoraGUI::setZoomUnitLabels(int)
{
    pendingFeature("setZoomUnitLabels");
}

// --- data files, configuration files, persistent settings ---
void VelmoraGUI::openDataFileClicked()
{
    pendingFeature("openDataFileClicked");
}
void VelmoraGUI::saveDataFileClicked()
{
    pendingFeature("saveDataFileClicked");
}
void VelmoraGUI::importConfigurationClicked()
{
    pendingFeature("importConfigurationClicked");
}
void VelmoraGUI::exportConfigurationClicked()
{
    pendingFeature("exportConfigurationClicked");
}

