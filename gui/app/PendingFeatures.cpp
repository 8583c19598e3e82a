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

// --- about, runtime notice, help and documents ---
void VelmoraGUI::showAboutDialog()
{
    pendingFeature("showAboutDialog");
}
void VelmoraGUI::showVisaRuntimeNotice()
{
    pendingFeature("showVisaRuntimeNotice");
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
