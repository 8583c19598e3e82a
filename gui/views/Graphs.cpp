#include "views/Graphs.h"

#include "channels/TemperatureUnits.h"
#include "views/EnvelopeCurve.h"
#include "views/GraphRules.h"
#include "views/QwtTimeScaleDraw.h"
#include "views/SampleSummary.h"
#include "views/TimeAxisFormat.h"

#include <QEvent>
#include <QVBoxLayout>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>

namespace {
const char *const kAxisFont = "MS Shell Dlg2";

const char *const kLegendCheckedStyle =
    "QFrame{border: 1px solid dimgray;border-radius: 4px;\tbackground-color: qlineargradient(spread:pad, x1:0, "
    "y1:1, x2:0, y2:0, stop:1 gray, stop:0 rgba(128, 128, 128, 0));}";
const char *const kLegendUncheckedStyle =
    "QFrame{border: 1px solid dimgray;border-radius: 4px;\tbackground-color: qlineargradient(spread:pad, x1:0, "
    "y1:1, x2:0, y2:0, stop:0 lightGray, stop:1 rgba(211, 211, 211, 0));}";

QColor curveColor(SENSOR_CHANNEL channel)
{
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        return Qt::blue;
    case CHANNEL_EXT_TEMPERATURE_1:
        return Qt::darkGreen;
    case CHANNEL_EXT_TEMPERATURE_2:
        return Qt::red;
    default:
        return Qt::black;
    }
}

QwtText axisTitleText(const QString &text)
{
    QwtText title(text);
    QFont font(QString::fromLatin1(kAxisFont), 10);
    font.setWeight(75);
    font.setItalic(false);
    title.setFont(font);
    return title;
}

// Changes the text of an axis title and keeps its font.
void retitleAxis(QwtPlot *plot, int axis, const QString &text)
{
    QwtText title = plot->axisTitle(axis);
    if (title.text() == text)
        return;
    title.setText(text);
    plot->setAxisTitle(axis, title);
}

QwtPlot *createPlot(QWidget *parent, QVBoxLayout *layout, QwtTimeScaleDraw *timeScaleDraw)
{
    QwtPlot *plot = new QwtPlot(parent);
    plot->setCanvasBackground(QColor(212, 208, 200, 255));
    layout->addWidget(plot);
    plot->setMinimumSize(400, 200);
    plot->setAxisScaleDraw(QwtPlot::xBottom, timeScaleDraw);
    return plot;
}

QwtPlotGrid *createGrid(QwtPlot *plot)
{
    QwtPlotGrid *grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->setMajorPen(QPen(Qt::white, 0, Qt::SolidLine));
    grid->setMinorPen(QPen(Qt::white, 0, Qt::DotLine));
    grid->attach(plot);
    return grid;
}

// The plot whose time axis shows the logged time range. Both plots share one time axis,
// but a plot without a curve to scale to keeps the range it had last: the range is read
// from a plot that shows a curve with points (what Qwt scales an axis to).
QwtPlot *plotShowingTime(QwtPlot *first, QwtPlot *second)
{
    for (QwtPlot *plot : {first, second}) {
        for (const QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->isVisible() && item->boundingRect().width() >= 0.0)
                return plot;
        }
    }
    return first;
}

QwtPlotZoomer *createZoomer(QwtPlot *plot)
{
    QwtPlotZoomer *zoomer = new QwtPlotZoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot->canvas(), false);
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    zoomer->setStateMachine(new QwtPickerDragRectMachine);
    zoomer->setRubberBand(QwtPicker::RectRubberBand);
    zoomer->setRubberBandPen(QPen(QColor("black"), 2, Qt::DotLine));
    // Right button with Control: back to the base; right button alone: one step out.
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    return zoomer;
}
} // namespace

// --- construction ---

Graphs::Graphs(QWidget *parent, QVBoxLayout *layout, const LoggedData *data, ChannelQuery displayed,
               ChannelQuery shown, int temperatureUnit)
    : QObject(parent), m_data(data), m_displayed(std::move(displayed)), m_shown(std::move(shown))
{
    m_tempTimeScaleDraw = new QwtTimeScaleDraw(QStringLiteral("ssssss"));
    m_humTimeScaleDraw = new QwtTimeScaleDraw(QStringLiteral("ssssss"));

    // Temperature plot with its legend and three curves.
    m_tempPlot = createPlot(parent, layout, m_tempTimeScaleDraw);
    m_legend = new QwtLegend;
    m_legend->setDefaultItemMode(QwtLegendData::Checkable);
    m_tempPlot->insertLegend(m_legend, QwtPlot::TopLegend, -1);
    connect(m_legend, &QwtLegend::checked, this, [this](const QVariant &itemInfo, bool on, int) {
        toggleLegendItem(m_tempPlot->infoToItem(itemInfo), on);
    });

    const char *const initialTitles[CHANNEL_TABLE_SIZE] = {nullptr, "Curve 2", "Curve 1", "Curve 3", "Curve 4"};
    const char *const temperatureTitles[] = {"Temperature", "TH1", "TH2"};
    int t = 0;
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        EnvelopeCurve *c = new EnvelopeCurve(tr(initialTitles[ch]));
        c->setPen(QPen(curveColor(ch), 1, Qt::SolidLine));
        c->attach(m_tempPlot);
        c->setSeriesData(new SampleSeriesData(&m_data->series[ch]));
        c->setTitle(ch == CHANNEL_TEMPERATURE ? tr("Temperature") : QString::fromLatin1(temperatureTitles[t]));
        m_curve[ch] = c;
        ++t;
    }
    m_tempPlot->setAxisTitle(QwtPlot::yLeft,
                             axisTitleText(TemperatureUnits::isUnit(temperatureUnit)
                                               ? TemperatureUnits::axisTitle(temperatureUnit, tr("Temperature"))
                                               : QString()));
    m_tempPlot->setAxisTitle(QwtPlot::xBottom, axisTitleText(tr("Time [s]")));
    m_tempPlot->replot();

    // Humidity plot: one curve, no legend.
    m_humPlot = createPlot(parent, layout, m_humTimeScaleDraw);
    EnvelopeCurve *humidity = new EnvelopeCurve(tr("Curve 1"));
    humidity->setPen(QPen(curveColor(CHANNEL_HUMIDITY), 1, Qt::SolidLine));
    humidity->attach(m_humPlot);
    humidity->setSeriesData(new SampleSeriesData(&m_data->series[CHANNEL_HUMIDITY]));
    m_curve[CHANNEL_HUMIDITY] = humidity;
    m_humPlot->setAxisTitle(QwtPlot::yLeft, axisTitleText(tr("rel. Humidity [%]")));
    m_humPlot->setAxisTitle(QwtPlot::xBottom, axisTitleText(tr("Time [s]")));
    m_humPlot->replot();

    m_zoomDialog = new ZoomDialog(this, parent);
    m_zoomDialog->connectControls();

    m_tempGrid = createGrid(m_tempPlot);
    m_humGrid = createGrid(m_humPlot);
    m_gridHidden = false;

    m_tempZoomer = createZoomer(m_tempPlot);
    m_humZoomer = createZoomer(m_humPlot);
    connect(m_tempZoomer, &QwtPlotZoomer::zoomed, m_zoomDialog, &ZoomDialog::zoomerZoomed1);
    connect(m_humZoomer, &QwtPlotZoomer::zoomed, m_zoomDialog, &ZoomDialog::zoomerZoomed2);

    styleLegendItems();
}

Graphs::~Graphs()
{
    // A curve that is not shown is detached from its plot, and a plot deletes only what
    // is attached to it; deleting each curve here (which detaches it) covers both.
    for (EnvelopeCurve *&curve : m_curve) {
        delete curve;
        curve = nullptr;
    }
    delete m_zoomDialog;
}

void Graphs::setGraphDataAndReplot()
{
    if (!m_tempPlot)
        return;
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2,
                              CHANNEL_HUMIDITY}) {
        EnvelopeCurve *c = m_curve[ch];
        if (m_shown(ch)) {
            // The curve reads the series in place: it only takes in the new samples.
            c->seriesData()->sync();
            plotOf(ch)->setVisible(true);
            c->attach(plotOf(ch));
        } else {
            c->detach();
        }
        if (ch == CHANNEL_EXT_TEMPERATURE_2)
            m_tempPlot->replot();
    }
    m_humPlot->replot();
    // A curve attached again has a new legend entry: it shows the curve as it is drawn.
    styleLegendItems();
}

void Graphs::rebuildCurveData()
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (m_curve[ch])
            m_curve[ch]->seriesData()->rebuild();
    }
}

void Graphs::resetCurvePens()
{
    if (!m_tempPlot)
        return;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_curve[ch]->setPen(QPen(curveColor(ch), 2, Qt::SolidLine));
    m_tempPlot->replot();
    m_humPlot->replot();
}

void Graphs::replotGraphs()
{
    m_tempPlot->replot();
    m_humPlot->replot();
}

void Graphs::styleLegendItems()
{
    if (!m_legend)
        return;
    for (QwtPlotItem *item : m_tempPlot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        QwtLegendLabel *label = qobject_cast<QwtLegendLabel *>(m_legend->legendWidget(m_tempPlot->itemToInfo(item)));
        if (!label || !label->styleSheet().isEmpty())
            continue;
        // A curve hidden through its entry stays hidden when it is attached again: the
        // new entry shows whether the curve is drawn.
        const bool visible = item->isVisible();
        label->setChecked(visible);
        label->installEventFilter(this);
        label->setStyleSheet(QString::fromLatin1(visible ? kLegendCheckedStyle : kLegendUncheckedStyle));
    }
}

void Graphs::toggleLegendItem(QwtPlotItem *item, bool on)
{
    if (!item)
        return;
    item->setVisible(on);
    if (QwtLegendLabel *label =
            qobject_cast<QwtLegendLabel *>(m_legend->legendWidget(m_tempPlot->itemToInfo(item)))) {
        const QSignalBlocker blocker(label);
        label->setChecked(on);
        label->setStyleSheet(QString::fromLatin1(on ? kLegendCheckedStyle : kLegendUncheckedStyle));
    }
    m_tempPlot->replot();
}

bool Graphs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->inherits("QwtLegendLabel")) {
        if (event->type() == QEvent::Enter) {
            const QString text = static_cast<QwtLegendLabel *>(watched)->text().text();
            for (QwtPlotItem *item : m_tempPlot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
                if (item->title().text().contains(text)) {
                    highlightCurve(item);
                    break;
                }
            }
        } else if (event->type() == QEvent::Leave) {
            highlightCurve(nullptr);
        }
    }
    return QObject::eventFilter(watched, event);
}

void Graphs::highlightCurve(QwtPlotItem *target)
{
    for (QwtPlotItem *item : m_tempPlot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        QwtPlotCurve *c = static_cast<QwtPlotCurve *>(item);
        QPen pen = c->pen();
        pen.setWidth(item == target ? 4 : 2);
        c->setPen(pen);
    }
    m_tempPlot->replot();
}

void Graphs::setExternalCurveTitles(const QString &name1, const QString &name2)
{
    if (!m_tempPlot)
        return;
    m_curve[CHANNEL_EXT_TEMPERATURE_1]->setTitle(name1);
    m_curve[CHANNEL_EXT_TEMPERATURE_2]->setTitle(name2);
}

void Graphs::setCurveAttached(SENSOR_CHANNEL channel, bool attached)
{
    if (!m_tempPlot || channel < FIRST_CHANNEL || channel > LAST_CHANNEL)
        return;
    if (attached) {
        m_curve[channel]->seriesData()->sync();
        m_curve[channel]->attach(plotOf(channel));
        styleLegendItems();
    } else {
        m_curve[channel]->detach();
    }
    plotOf(channel)->replot();
}

void Graphs::setTemperaturePlotVisible(bool visible)
{
    if (m_tempPlot)
        m_tempPlot->setVisible(visible);
}

void Graphs::setHumidityPlotVisible(bool visible)
{
    if (m_humPlot)
        m_humPlot->setVisible(visible);
}

void Graphs::setPlotAxisTitles(const QString &temperatureTitle, const QString &humidityTitle)
{
    if (!m_tempPlot)
        return;
    retitleAxis(m_tempPlot, QwtPlot::yLeft, temperatureTitle);
    retitleAxis(m_humPlot, QwtPlot::yLeft, humidityTitle);
}

void Graphs::getCurveDataRange(GraphAxis axis, double &minimum, double &maximum)
{
    minimum = 0.0;
    maximum = 100.0;
    if (!m_tempPlot)
        return;
    switch (axis) {
    case TimeAxis:
        for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1,
                                  CHANNEL_EXT_TEMPERATURE_2}) {
            if (m_displayed(ch)) {
                const QRectF r = m_curve[ch]->boundingRect();
                minimum = r.left();
                maximum = r.right();
                return;
            }
        }
        break;
    case HumidityAxis:
        if (m_displayed(CHANNEL_HUMIDITY)) {
            const QRectF r = m_curve[CHANNEL_HUMIDITY]->boundingRect();
            // A curve without a measured sample has no value range.
            if (r.height() < 0.0)
                break;
            minimum = r.top();
            maximum = r.bottom();
        }
        break;
    case TemperatureAxis: {
        bool any = false;
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            if (!m_displayed(ch))
                continue;
            const QRectF r = m_curve[ch]->boundingRect();
            if (r.height() < 0.0)
                continue;
            minimum = any ? qMin(minimum, r.top()) : r.top();
            maximum = any ? qMax(maximum, r.bottom()) : r.bottom();
            any = true;
        }
        break;
    }
    }
}

void Graphs::getAxisScale(GraphAxis axis, double &lower, double &upper)
{
    const QwtScaleDiv &div = axis == TimeAxis ? plotShowingTime(m_tempPlot, m_humPlot)->axisScaleDiv(QwtPlot::xBottom)
                             : axis == HumidityAxis ? m_humPlot->axisScaleDiv(QwtPlot::yLeft)
                                                    : m_tempPlot->axisScaleDiv(QwtPlot::yLeft);
    lower = div.lowerBound();
    upper = div.upperBound();
}

void Graphs::setGraphAxisAutoScale(GraphAxis axis)
{
    switch (axis) {
    case TimeAxis:
        m_tempPlot->setAxisAutoScale(QwtPlot::xBottom);
        m_humPlot->setAxisAutoScale(QwtPlot::xBottom);
        break;
    case HumidityAxis:
        m_humPlot->setAxisAutoScale(QwtPlot::yLeft);
        break;
    case TemperatureAxis:
        m_tempPlot->setAxisAutoScale(QwtPlot::yLeft);
        break;
    }
    resetCurvePens();
    replotGraphs();
}

void Graphs::setGraphAxisScale(GraphAxis axis, double lower, double upper)
{
    switch (axis) {
    case TimeAxis:
        m_tempPlot->setAxisScale(QwtPlot::xBottom, lower, upper, 0);
        m_humPlot->setAxisScale(QwtPlot::xBottom, lower, upper, 0);
        break;
    case HumidityAxis:
        m_humPlot->setAxisScale(QwtPlot::yLeft, lower, upper, 0);
        break;
    case TemperatureAxis:
        m_tempPlot->setAxisScale(QwtPlot::yLeft, lower, upper, 0);
        break;
    }
    resetCurvePens();
    replotGraphs();
}

void Graphs::setAutoScaleRequest(GraphAxis axis, bool on)
{
    if (axis == TemperatureAxis)
        m_tempAutoScaleRequested = m_tempNarrowPending = on;
    else if (axis == HumidityAxis)
        m_humAutoScaleRequested = m_humNarrowPending = on;
}

int Graphs::getZoomRectIndex(int plot)
{
    if (plot == 1)
        return static_cast<int>(m_tempZoomer->zoomRectIndex());
    if (plot == 2)
        return static_cast<int>(m_humZoomer->zoomRectIndex());
    return 0;
}

void Graphs::applyNarrowAxisWindow(GraphAxis axis, double minimum, double maximum)
{
    if (axis != TemperatureAxis && axis != HumidityAxis)
        return;
    const bool temperature = axis == TemperatureAxis;
    bool &narrowPending = temperature ? m_tempNarrowPending : m_humNarrowPending;
    const bool requested = temperature ? m_tempAutoScaleRequested : m_humAutoScaleRequested;
    auto setAutoScale = [&](bool on, bool updateValues) {
        if (temperature)
            m_zoomDialog->setTempAutoScale(on, updateValues);
        else
            m_zoomDialog->setHumAutoScale(on, updateValues);
    };

    if (const std::optional<GraphRules::AxisWindow> window = GraphRules::narrowAxisWindow(minimum, maximum)) {
        if (narrowPending)
            setAutoScale(false, false);
        setGraphAxisScale(axis, window->lower, window->upper);
        narrowPending = false;
    } else if (requested) {
        setAutoScale(true, true);
    }
}

void Graphs::replotAxisX()
{
    if (!m_tempPlot)
        return;
    bool automatic = false;
    double boxMin = 0.0, boxMax = 0.0;
    m_zoomDialog->getAutoScaleState(TimeAxis, automatic, boxMin, boxMax);
    double lower = 0.0, upper = 0.0;
    getAxisScale(TimeAxis, lower, upper);
    // A passing change of the scale makes both axes lay out their labels anew.
    const double passing = upper - lower > 1 ? upper - 1 : upper + 1;
    m_tempPlot->setAxisScale(QwtPlot::xBottom, lower, passing);
    m_humPlot->setAxisScale(QwtPlot::xBottom, lower, passing);
    resetCurvePens();
    replotGraphs();
    if (automatic) {
        m_tempPlot->setAxisAutoScale(QwtPlot::xBottom);
        m_humPlot->setAxisAutoScale(QwtPlot::xBottom);
    } else {
        m_tempPlot->setAxisScale(QwtPlot::xBottom, lower, upper);
        m_humPlot->setAxisScale(QwtPlot::xBottom, lower, upper);
    }
    resetCurvePens();
    replotGraphs();
}

void Graphs::setTimeAxesBase(const QDate &date, const QTime &time)
{
    m_tempTimeScaleDraw->setBaseDateTime(date, time);
    m_humTimeScaleDraw->setBaseDateTime(date, time);
}

QwtPlot *Graphs::plotOf(SENSOR_CHANNEL channel) const
{
    return channel == CHANNEL_HUMIDITY ? m_humPlot : m_tempPlot;
}

bool Graphs::toggleGrid()
{
    if (m_gridHidden) {
        m_tempGrid->attach(m_tempPlot);
        m_humGrid->attach(m_humPlot);
    } else {
        m_tempGrid->detach();
        m_humGrid->detach();
    }
    m_gridHidden = !m_gridHidden;
    replotGraphs();
    return m_gridHidden;
}

void Graphs::takeAutoScaleRequests()
{
    m_tempAutoScaleRequested = m_tempNarrowPending = isZoomAutoScale(TemperatureAxis);
    m_humAutoScaleRequested = m_humNarrowPending = isZoomAutoScale(HumidityAxis);
}

// --- zoom ---

void Graphs::showZoomDialog()
{
    m_zoomDialog->show();
}

void Graphs::zoomHome()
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

bool Graphs::isZoomAutoScale(GraphAxis axis) const
{
    return m_zoomDialog && m_zoomDialog->isAutoScale(axis);
}

void Graphs::resetZoomBases()
{
    m_tempZoomer->setZoomBase(true);
    m_humZoomer->setZoomBase(true);
}

void Graphs::setZoomUnitLabels(int unit)
{
    m_zoomDialog->setTemperatureUnitLabels(unit);
}

// --- time axis format ---

int Graphs::setTimeFormat(int mode, bool startedToday, int codeWithout)
{
    if (!m_tempPlot)
        return codeWithout;
    double lower = 0.0, upper = 0.0;
    getAxisScale(TimeAxis, lower, upper);
    const bool timestamp = mode == TimeAsTimestamp;
    m_tempTimeScaleDraw->setTimestampMode(timestamp);
    m_humTimeScaleDraw->setTimestampMode(timestamp);

    const TimeAxisFormat::Choice choice = TimeAxisFormat::choose(mode, upper, startedToday);
    if (!choice.format.isEmpty())
        m_timeFormat = choice.format;
    const QString title = TimeAxisFormat::axisTitle(mode, startedToday);
    if (!title.isEmpty()) {
        retitleAxis(m_tempPlot, QwtPlot::xBottom, title);
        retitleAxis(m_humPlot, QwtPlot::xBottom, title);
    }
    m_tempTimeScaleDraw->setFormat(m_timeFormat);
    m_humTimeScaleDraw->setFormat(m_timeFormat);
    return choice.code;
}

void Graphs::resetTimeFormat()
{
    m_timeFormat = QStringLiteral("ssssss");
}
