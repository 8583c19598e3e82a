#pragma once

#include "views/GraphAxis.h"

#include <QDialog>
#include <QRectF>

namespace Ui {
class ZoomDialogClass;
}
class QCheckBox;
class QDoubleSpinBox;

// The graph operations the zoom dialog works through; the main window provides them.
class GraphAxisOperations
{
public:
    virtual ~GraphAxisOperations() = default;
    virtual void setGraphAxisAutoScale(GraphAxis axis) = 0;
    virtual void setGraphAxisScale(GraphAxis axis, double lower, double upper) = 0;
    virtual void getAxisScale(GraphAxis axis, double &lower, double &upper) = 0;
    virtual void getCurveDataRange(GraphAxis axis, double &minimum, double &maximum) = 0;
    virtual void setAutoScaleRequest(GraphAxis axis, bool on) = 0;
    // Position in the zoom stack of plot 1 (temperature) or 2 (humidity).
    virtual int getZoomRectIndex(int plot) = 0;
    virtual void resetCurvePens() = 0;
    virtual void replotGraphs() = 0;
};

// Chooses auto-scale or a manual range per graph axis. Its check boxes are the one place
// that holds the auto-scale choice of each axis.
class ZoomDialog : public QDialog
{
    Q_OBJECT

public:
    ZoomDialog(GraphAxisOperations *graph, QWidget *parent = nullptr);
    ~ZoomDialog() override;

    // The nine widget connections.
    void connectControls();

    void getAutoScaleState(GraphAxis axis, bool &on, double &minimum, double &maximum) const;
    // Sets the box without running its slot; disables the axis's value boxes either way.
    void setAutoScaleChecked(GraphAxis axis, bool on);
    bool isAutoScale(GraphAxis axis) const;
    void setTempAutoScale(bool on, bool updateValues);
    void setHumAutoScale(bool on, bool updateValues);
    // "°C", "°F" or "K" on the temperature unit labels; other values change nothing.
    void setTemperatureUnitLabels(int unit);

    QCheckBox *checkBox(GraphAxis axis) const;
    QDoubleSpinBox *minimumBox(GraphAxis axis) const;
    QDoubleSpinBox *maximumBox(GraphAxis axis) const;

public slots:
    void autoScaleXCheckBoxActivated(bool on);
    void autoScaleYCheckBoxTempActivated(bool on);
    void autoScaleYCheckBoxHumActivated(bool on);
    void minXValueChanged(double v);
    void maxXValueChanged(double v);
    void minYValueChangedTemp(double v);
    void maxYValueChangedTemp(double v);
    void minYValueChangedHum(double v);
    void maxYValueChangedHum(double v);
    void zoomerZoomed1(const QRectF &rect);
    void zoomerZoomed2(const QRectF &rect);

private:
    void refresh();
    void setValueAutoScale(GraphAxis axis, bool on, bool updateValues);
    void valueAutoScaleActivated(GraphAxis axis, bool on);
    void valueMinimumChanged(GraphAxis axis, double v);
    void valueMaximumChanged(GraphAxis axis, double v);
    void setBoxesEnabled(GraphAxis axis, bool enabled);
    void showScaleInBoxes(GraphAxis axis);
    // Keeps the two boxes of an axis at least the smallest range apart (the edited one
    // gives way) and sets the axis to what they hold.
    void applyBoxes(GraphAxis axis, bool minimumEdited);
    void zoomerZoomed(int plot, const QRectF &rect);

    Ui::ZoomDialogClass *ui;
    GraphAxisOperations *m_graph;
};
