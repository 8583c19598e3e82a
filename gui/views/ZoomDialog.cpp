#include "views/ZoomDialog.h"

#include "views/GraphRules.h"

#include "ui_ZoomDialog.h"

namespace {
// Smallest manual range in steps of the boxes: 1 s on the time axis (whole seconds),
// 0.05 on a value axis (hundredths).
qint64 minimumGapSteps(GraphAxis axis)
{
    return axis == TimeAxis ? 1 : 5;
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
    // Both boxes take the scale before the pair is applied, so that no intermediate pair
    // crosses and gets pushed apart; the axis then shows what the boxes hold.
    {
        const QSignalBlocker blockMinimum(minimumBox(axis));
        const QSignalBlocker blockMaximum(maximumBox(axis));
        minimumBox(axis)->setValue(lower);
        maximumBox(axis)->setValue(upper);
    }
    applyBoxes(axis, false);
}

void ZoomDialog::applyBoxes(GraphAxis axis, bool minimumEdited)
{
    QDoubleSpinBox *minBox = minimumBox(axis);
    QDoubleSpinBox *maxBox = maximumBox(axis);
    const int decimals = minBox->decimals();
    auto steps = [decimals](double v) { return GraphRules::toSteps(v, decimals); };
    const GraphRules::StepRange range = GraphRules::separateBounds(
        {steps(minBox->value()), steps(maxBox->value())}, minimumGapSteps(axis), minimumEdited,
        {steps(minBox->minimum()), steps(minBox->maximum())}, {steps(maxBox->minimum()), steps(maxBox->maximum())});
    {
        const QSignalBlocker blockMinimum(minBox);
        const QSignalBlocker blockMaximum(maxBox);
        minBox->setValue(GraphRules::fromSteps(range.lower, decimals));
        maxBox->setValue(GraphRules::fromSteps(range.upper, decimals));
    }
    m_graph->setGraphAxisScale(axis, minBox->value(), maxBox->value());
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

void ZoomDialog::minXValueChanged(double)
{
    applyBoxes(TimeAxis, true);
}

void ZoomDialog::maxXValueChanged(double)
{
    applyBoxes(TimeAxis, false);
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

void ZoomDialog::valueMinimumChanged(GraphAxis axis, double)
{
    if (!checkBox(axis)->isChecked())
        applyBoxes(axis, true);
}

void ZoomDialog::valueMaximumChanged(GraphAxis axis, double)
{
    if (!checkBox(axis)->isChecked())
        applyBoxes(axis, false);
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
