#pragma once

#include "app/VelmoraGUI.h"
#include "views/ZoomDialog.h"

// The main window's axis operations as the zoom dialog sees them.
class WindowGraphAxes : public GraphAxisOperations
{
public:
    explicit WindowGraphAxes(VelmoraGUI *window) : w(window) {}

    void setGraphAxisAutoScale(GraphAxis axis) override { w->setGraphAxisAutoScale(axis); }
    void setGraphAxisScale(GraphAxis axis, double lower, double upper) override
    {
        w->setGraphAxisScale(axis, lower, upper);
    }
    void getAxisScale(GraphAxis axis, double &lower, double &upper) override { w->getAxisScale(axis, lower, upper); }
    void getCurveDataRange(GraphAxis axis, double &minimum, double &maximum) override
    {
        w->getCurveDataRange(axis, minimum, maximum);
    }
    void setAutoScaleRequest(GraphAxis axis, bool on) override { w->setAutoScaleRequest(axis, on); }
    int getZoomRectIndex(int plot) override { return w->getZoomRectIndex(plot); }
    void resetCurvePens() override { w->resetCurvePens(); }
    void replotGraphs() override { w->replotGraphs(); }

private:
    VelmoraGUI *w;
};
