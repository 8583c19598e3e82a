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
            return m_loggedSeries[ch].size();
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

// --- channel settings, units, thermistor parameters ---
void VelmoraGUI::setSensEnabled(bool)
{
    pendingFeature("setSensEnabled");
}
void VelmoraGUI::clearMeasPropValues(SENSOR_CHANNEL)
{
    pendingFeature("clearMeasPropValues");
}
void VelmoraGUI::signalNameChanged()
{
    pendingFeature("signalNameChanged");
}
void VelmoraGUI::settingsToDefault()
{
    pendingFeature("settingsToDefault");
}
void VelmoraGUI::collectMeasChanActive()
{
    pendingFeature("collectMeasChanActive");
}
void VelmoraGUI::temperatureUnitChanged(int)
{
    pendingFeature("temperatureUnitChanged");
}
void VelmoraGUI::setSensMeasuredChecked_1(bool)
{
    pendingFeature("setSensMeasuredChecked_1");
}
void VelmoraGUI::setSensMeasuredChecked_2(bool)
{
    pendingFeature("setSensMeasuredChecked_2");
}
void VelmoraGUI::setSensMeasuredChecked_3(bool)
{
    pendingFeature("setSensMeasuredChecked_3");
}
void VelmoraGUI::setSensMeasuredChecked_4(bool)
{
    pendingFeature("setSensMeasuredChecked_4");
}
void VelmoraGUI::setSensDisplayedChecked_1(bool)
{
    pendingFeature("setSensDisplayedChecked_1");
}
void VelmoraGUI::setSensDisplayedChecked_2(bool)
{
    pendingFeature("setSensDisplayedChecked_2");
}
void VelmoraGUI::setSensDisplayedChecked_3(bool)
{
    pendingFeature("setSensDisplayedChecked_3");
}
void VelmoraGUI::setSensDisplayedChecked_4(bool)
{
    pendingFeature("setSensDisplayedChecked_4");
}
void VelmoraGUI::identifierExtTempNameChanged_1()
{
    pendingFeature("identifierExtTempNameChanged_1");
}
void VelmoraGUI::identifierExtTempNameChanged_2()
{
    pendingFeature("identifierExtTempNameChanged_2");
}
void VelmoraGUI::setSensEqualizedChecked_1(bool)
{
    pendingFeature("setSensEqualizedChecked_1");
}
void VelmoraGUI::setSensEqualizedChecked_3(bool)
{
    pendingFeature("setSensEqualizedChecked_3");
}
void VelmoraGUI::setSensEqualizedChecked_4(bool)
{
    pendingFeature("setSensEqualizedChecked_4");
}
void VelmoraGUI::setSensOffsetChanged_1(double)
{
    pendingFeature("setSensOffsetChanged_1");
}
void VelmoraGUI::setSensOffsetChanged_2(double)
{
    pendingFeature("setSensOffsetChanged_2");
}
void VelmoraGUI::setSensOffsetChanged_3(double)
{
    pendingFeature("setSensOffsetChanged_3");
}
void VelmoraGUI::setSensOffsetChanged_4(double)
{
    pendingFeature("setSensOffsetChanged_4");
}
void VelmoraGUI::setAnalogRangeMinChanged_1(double)
{
    pendingFeature("setAnalogRangeMinChanged_1");
}
void VelmoraGUI::setAnalogRangeMinChanged_2(double)
{
    pendingFeature("setAnalogRangeMinChanged_2");
}
void VelmoraGUI::setAnalogRangeMinChanged_3(double)
{
    pendingFeature("setAnalogRangeMinChanged_3");
}
void VelmoraGUI::setAnalogRangeMinChanged_4(double)
{
    pendingFeature("setAnalogRangeMinChanged_4");
}
void VelmoraGUI::setAnalogRangeMaxChanged_1(double)
{
    pendingFeature("setAnalogRangeMaxChanged_1");
}
void VelmoraGUI::setAnalogRangeMaxChanged_2(double)
{
    pendingFeature("setAnalogRangeMaxChanged_2");
}
void VelmoraGUI::setAnalogRangeMaxChanged_3(double)
{
    pendingFeature("setAnalogRangeMaxChanged_3");
}
void VelmoraGUI::setAnalogRangeMaxChanged_4(double)
{
    pendingFeature("setAnalogRangeMaxChanged_4");
}
void VelmoraGUI::setAnalogRangeLowChanged_1(double)
{
    pendingFeature("setAnalogRangeLowChanged_1");
}
void VelmoraGUI::setAnalogRangeLowChanged_2(double)
{
    pendingFeature("setAnalogRangeLowChanged_2");
}
void VelmoraGUI::setAnalogRangeLowChanged_3(double)
{
    pendingFeature("setAnalogRangeLowChanged_3");
}
void VelmoraGUI::setAnalogRangeLowChanged_4(double)
{
    pendingFeature("setAnalogRangeLowChanged_4");
}
void VelmoraGUI::setAnalogRangeHighChanged_1(double)
{
    pendingFeature("setAnalogRangeHighChanged_1");
}
void VelmoraGUI::setAnalogRangeHighChanged_2(double)
{
    pendingFeature("setAnalogRangeHighChanged_2");
}
void VelmoraGUI::setAnalogRangeHighChanged_3(double)
{
    pendingFeature("setAnalogRangeHighChanged_3");
}
void VelmoraGUI::setAnalogRangeHighChanged_4(double)
{
    pendingFeature("setAnalogRangeHighChanged_4");
}
void VelmoraGUI::sensThermR0Changed_1(double)
{
    pendingFeature("sensThermR0Changed_1");
}
void VelmoraGUI::sensThermR0Changed_2(double)
{
    pendingFeature("sensThermR0Changed_2");
}
void VelmoraGUI::sensThermT0Changed_1(double)
{
    pendingFeature("sensThermT0Changed_1");
}
void VelmoraGUI::sensThermT0Changed_2(double)
{
    pendingFeature("sensThermT0Changed_2");
}
void VelmoraGUI::sensThermBetaChanged_1(double)
{
    pendingFeature("sensThermBetaChanged_1");
}
void VelmoraGUI::sensThermBetaChanged_2(double)
{
    pendingFeature("sensThermBetaChanged_2");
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
void VelmoraGUI::readGuiSettings()
{
    pendingFeature("readGuiSettings");
}
void VelmoraGUI::saveGuiSettings()
{
    pendingFeature("saveGuiSettings");
}

// --- about, runtime notice, help and documents ---
void VelmoraGUI::showAboutDialog()
{
    pendingFeature("showAboutDialog");
}
void VelmoraGUI::checkVisaRuntime()
{
    pendingFeature("checkVisaRuntime");
}
void VelmoraGUI::showHelp()
{
    pendingFeature("showHelp");
}
void VelmoraGUI::visitKorvaneWebsite()
{
    pendingFeature("visitKorvaneWebsite");
}
void VelmoraGUI::viewLicenseClicked()
{
    pendingFeature("viewLicenseClicked");
}
