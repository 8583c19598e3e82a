// The zoom dialog as the main window uses it: "Zoom Panel", "Zoom Home", the auto-scale
// states, the zoom bases of the two zoomers and the unit labels.
#include "app/VelmoraGUI.h"
#include "views/ZoomDialog.h"

#include <qwt_plot_zoomer.h>

void VelmoraGUI::showZoomPanel()
{
    m_zoomDialog->show();
}

void VelmoraGUI::zoomHome()
{
    // The time axis scales itself again; a value axis whose shown data span less than
    // 0.05 keeps its scale until the narrow-window rule sets it with the next data.
    m_zoomDialog->setAutoScaleChecked(TimeAxis, true);
    m_zoomDialog->autoScaleXCheckBoxActivated(true);
    m_zoomDialog->setAutoScaleChecked(HumidityAxis, true);
    m_zoomDialog->setAutoScaleChecked(TemperatureAxis, true);
    m_zoomDialog->autoScaleYCheckBoxHumActivated(true);
    m_zoomDialog->autoScaleYCheckBoxTempActivated(true);
    m_tempZoomer->setZoomBase(true);
    m_humZoomer->setZoomBase(true);
}

bool VelmoraGUI::isZoomAutoScale(int axis) const
{
    return m_zoomDialog && m_zoomDialog->isAutoScale(static_cast<GraphAxis>(axis));
}

void VelmoraGUI::resetZoomBases()
{
    m_tempZoomer->setZoomBase(true);
    m_humZoomer->setZoomBase(true);
}

void VelmoraGUI::setZoomUnitLabels(int unit)
{
    m_zoomDialog->setTemperatureUnitLabels(unit);
}
