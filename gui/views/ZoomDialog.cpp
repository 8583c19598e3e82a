#include "views/ZoomDialog.h"

#include "ui_ZoomDialog.h"

namespace {
// Smallest manual range: 1 s on the time axis, 0.05 on a value axis.
double minimumGap(GraphAxis axis)
{
    return axis == TimeAxis ? 1.0 : 0.05;
}
} // namespace

ZoomDialog::ZoomDialog(GraphAxisOperations *graph, QWidget *parent)
    : QDialog(parent), ui(new Ui::ZoomDialogClass), m_graph(graph)
{
    ui->setupUi(this);
}

ZoomDialog::~ZoomDialog()
{
    delete ui;
}

void ZoomDialog::connectControls()
{
    typedef void (QDoubleSpinBox::*ValueSignal)(double);
    const ValueSignal changed = &QDoubleSpinBox::valueChanged;
    connect(ui->autoScaleXCheckBox, &QCheckBox::clicked, this, &ZoomDialog::autoScaleXCheckBoxActivated);
    connect(ui->autoScaleYCheckBoxTemp, &QCheckBox::clicked, this, &ZoomDialog::autoScaleYCheckBoxTempActivated);
    connect(ui->autoScaleYCheckBoxHum, &QCheckBox::clicked, this, &ZoomDialog::autoScaleYCheckBoxHumActivated);
    connect(ui->minXValueBox, changed, this, &ZoomDialog::minXValueChanged);
    connect(ui->maxXValueBox, changed, this, &ZoomDialog::maxXValueChanged);
    connect(ui->minYValueBoxTemp, changed, this, &ZoomDialog::minYValueChangedTemp);
    connect(ui->maxYValueBoxTemp, changed, this, &ZoomDialog::maxYValueChangedTemp);
    connect(ui->minYValueBoxHum, changed, this, &ZoomDialog::minYValueChangedHum);
    connect(ui->maxYValueBoxHum, changed, this, &ZoomDialog::maxYValueChangedHum);
}

QCheckBox *ZoomDialog::checkBox(GraphAxis axis) const
{
    switch (axis) {
    case TimeAxis:
        return ui->autoScaleXCheckBox;
    case TemperatureAxis:
        return ui->autoScaleYCheckBoxTemp;
    case HumidityAxis:
        return ui->autoScaleYCheckBoxHum;
    }
    return nullptr;
}

QDoubleSpinBox *ZoomDialog::minimumBox(GraphAxis axis) const
{
    switch (axis) {
    case TimeAxis:
        return ui->minXValueBox;
    case TemperatureAxis:
        return ui->minYValueBoxTemp;
    case HumidityAxis:
        return ui->minYValueBoxHum;
    }
    return nullptr;
}

QDoubleSpinBox *ZoomDialog::maximumBox(GraphAxis axis) const
{
    switch (axis) {
    case TimeAxis:
        return ui->maxXValueBox;
    case TemperatureAxis:
        return ui->maxYValueBoxTemp;
    case HumidityAxis:
        return ui->maxYValueBoxHum;
    }
    return nullptr;
}

void ZoomDialog::getAutoScaleState(GraphAxis axis, bool &on, double &minimum, double &maximum) const
{
    on = checkBox(axis)->isChecked();
    minimum = minimumBox(axis)->value();
    maximum = maximumBox(axis)->value();
}

void ZoomDialog::setAutoScaleChecked(GraphAxis axis, bool on)
{
    checkBox(axis)->setChecked(on);
    setBoxesEnabled(axis, false);
}

bool ZoomDialog::isAutoScale(GraphAxis axis) const
{
    return checkBox(axis)->isChecked();
}

void ZoomDialog::setTemperatureUnitLabels(int unit)
{
    static const char *const units[] = {"\u00b0C", "\u00b0F", "K"};
    if (unit < 0 || unit > 2)
        return;
    const QString text = QString::fromUtf8(units[unit]);
    ui->unitLabel_3->setText(text);
    ui->unitLabel_4->setText(text);
}

void ZoomDialog::refresh()
{
    m_graph->resetCurvePens();
    m_graph->replotGraphs();
}

void ZoomDialog::setBoxesEnabled(GraphAxis axis, bool enabled)
{
    minimumBox(axis)->setEnabled(enabled);
    maximumBox(axis)->setEnabled(enabled);
}

void ZoomDialog::showScaleInBoxes(GraphAxis axis)
{
    double lower = 0.0, upper = 0.0;
    m_graph->getAxisScale(axis, lower, upper);
    // Each write applies the boxes to the axis; a range that lies wholly above the old
    // maximum is written from the top, so that no intermediate pair crosses and gets
    // pushed apart by the crossing rule.
    QDoubleSpinBox *minBox = minimumBox(axis);
    QDoubleSpinBox *maxBox = maximumBox(axis);
    if (lower > maxBox->value() - minimumGap(axis)) {
        maxBox->setValue(upper);
        minBox->setValue(lower);
    } else {
        minBox->setValue(lower);
        maxBox->setValue(upper);
    }
}

// --- time axis ---

void ZoomDialog::autoScaleXCheckBoxActivated(bool on)
{
    if (on) {
        ui->autoScaleXCheckBox->setChecked(true);
        m_graph->setGraphAxisAutoScale(TimeAxis);
        setBoxesEnabled(TimeAxis, false);
    } else {
        ui->autoScaleXCheckBox->setChecked(false);
        setBoxesEnabled(TimeAxis, true);
        showScaleInBoxes(TimeAxis);
    }
    refresh();
}

void ZoomDialog::minXValueChanged(double v)
{
    const double max = ui->maxXValueBox->value();
    if (v <= max - 1) {
        m_graph->resetCurvePens();
        m_graph->setGraphAxisScale(TimeAxis, v, max);
    } else {
        ui->minXValueBox->setValue(max - 1);
    }
}

void ZoomDialog::maxXValueChanged(double v)
{
    const double min = ui->minXValueBox->value();
    if (min + 1 <= v) {
        m_graph->resetCurvePens();
        m_graph->setGraphAxisScale(TimeAxis, min, v);
    } else {
        ui->maxXValueBox->setValue(min + 1);
    }
}

// --- value axes ---

void ZoomDialog::setTempAutoScale(bool on, bool updateValues)
{
    setValueAutoScale(TemperatureAxis, on, updateValues);
}

void ZoomDialog::setHumAutoScale(bool on, bool updateValues)
{
    setValueAutoScale(HumidityAxis, on, updateValues);
}

void ZoomDialog::setValueAutoScale(GraphAxis axis, bool on, bool updateValues)
{
    if (on) {
        checkBox(axis)->setChecked(true);
        m_graph->setGraphAxisAutoScale(axis);
        setBoxesEnabled(axis, false);
    } else if (updateValues) {
        checkBox(axis)->setChecked(false);
        setBoxesEnabled(axis, true);
        showScaleInBoxes(axis);
    }
    refresh();
}

void ZoomDialog::autoScaleYCheckBoxTempActivated(bool on)
{
    valueAutoScaleActivated(TemperatureAxis, on);
}

void ZoomDialog::autoScaleYCheckBoxHumActivated(bool on)
{
    valueAutoScaleActivated(HumidityAxis, on);
}

void ZoomDialog::valueAutoScaleActivated(GraphAxis axis, bool on)
{
    m_graph->setAutoScaleRequest(axis, on);
    double lo = 0.0, hi = 0.0;
    m_graph->getCurveDataRange(axis, lo, hi);
    if (!on) {
        setValueAutoScale(axis, false, true);
    } else if (hi - lo < 0.05) {
        // The narrow-window rule sets the axis with the next data.
        refresh();
        checkBox(axis)->setChecked(true);
        setBoxesEnabled(axis, false);
    } else {
        checkBox(axis)->setChecked(true);
        m_graph->setGraphAxisAutoScale(axis);
        setBoxesEnabled(axis, false);
        refresh();
    }
}

void ZoomDialog::valueMinimumChanged(GraphAxis axis, double v)
{
    if (checkBox(axis)->isChecked())
        return;
    const double max = maximumBox(axis)->value();
    if (v <= max - 0.05)
        m_graph->setGraphAxisScale(axis, v, max);
    else
        minimumBox(axis)->setValue(max - 0.05);
}

void ZoomDialog::valueMaximumChanged(GraphAxis axis, double v)
{
    if (checkBox(axis)->isChecked())
        return;
    const double min = minimumBox(axis)->value();
    if (min + 0.05 <= v)
        m_graph->setGraphAxisScale(axis, min, v);
    else
        maximumBox(axis)->setValue(min + 0.05);
}

void ZoomDialog::minYValueChangedTemp(double v) { valueMinimumChanged(TemperatureAxis, v); }
void ZoomDialog::maxYValueChangedTemp(double v) { valueMaximumChanged(TemperatureAxis, v); }
void ZoomDialog::minYValueChangedHum(double v) { valueMinimumChanged(HumidityAxis, v); }
void ZoomDialog::maxYValueChangedHum(double v) { valueMaximumChanged(HumidityAxis, v); }

// --- mouse zoom ---

void ZoomDialog::zoomerZoomed1(const QRectF &rect)
{
    zoomerZoomed(1, rect);
}

void ZoomDialog::zoomerZoomed2(const QRectF &rect)
{
    zoomerZoomed(2, rect);
}

void ZoomDialog::zoomerZoomed(int plot, const QRectF &rect)
{
    if (m_graph->getZoomRectIndex(plot) == 0) {
        // Back at the zoom base: every axis scales itself again.
        ui->autoScaleXCheckBox->setChecked(true);
        m_graph->setGraphAxisAutoScale(TimeAxis);
        setBoxesEnabled(TimeAxis, false);
        refresh();
        autoScaleYCheckBoxTempActivated(true);
        autoScaleYCheckBoxHumActivated(true);
        return;
    }
    // The time axes of both plots are aligned before the time boxes take the scale, so
    // that the boxes show the zoomed window also after a zoom in the humidity plot.
    m_graph->setGraphAxisScale(TimeAxis, rect.left(), rect.right());
    autoScaleXCheckBoxActivated(false);
    for (GraphAxis axis : {TemperatureAxis, HumidityAxis}) {
        m_graph->setAutoScaleRequest(axis, false);
        checkBox(axis)->setChecked(false);
        setBoxesEnabled(axis, true);
        showScaleInBoxes(axis);
        refresh();
    }
    // Both plots show the same time window.
    m_graph->setGraphAxisScale(TimeAxis, rect.left(), rect.right());
}
