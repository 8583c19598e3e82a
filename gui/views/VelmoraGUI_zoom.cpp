// The zoom slots of the window ("Zoom Panel", "Zoom Home"), forwarded to the graphs.
#include "app/VelmoraGUI.h"

void VelmoraGUI::showZoomPanel()
{
    m_graphs->showZoomDialog();
}

void VelmoraGUI::zoomHome()
{
    m_graphs->zoomHome();
}
