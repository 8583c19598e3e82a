#pragma once

#include "measurement/LoggedData.h"
#include "views/GraphAxis.h"
#include "views/ZoomDialog.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

class EnvelopeCurve;
class QVBoxLayout;
class QWidget;
class QwtLegend;
class QwtPlot;
class QwtPlotGrid;
class QwtPlotItem;
class QwtPlotZoomer;
class QwtTimeScaleDraw;

// The two graphs of the "Graph" tab: the temperature plot with its legend and three
// curves, the humidity plot with one, their grids, mouse zoomers and time axes, and the
// zoom dialog that works through their axis operations. The curves read the logged
// series in place; a rewrite of the series (a new generation of the session's data) is
// taken in whole, new samples one by one.
class Graphs : public QObject, public GraphAxisOperations
{
    Q_OBJECT

public:
    // Whether a channel's curve is displayed (its setting), and whether it is shown now
    // (the displayed setting, or the channels a loaded file holds).
    using ChannelQuery = std::function<bool(SENSOR_CHANNEL)>;

    // The plots go into layout, the zoom dialog under parent.
    Graphs(QWidget *parent, QVBoxLayout *layout, const LoggedData *data, ChannelQuery displayed,
           ChannelQuery shown, int temperatureUnit);
    ~Graphs() override;

    // --- data into the curves ---
    // The shown curves take in what is new (everything after a rewrite) and are drawn.
    void setGraphDataAndReplot();
    // The logged series were replaced or rewritten in place: every sample again.
    void rebuildCurveData();
    void setCurveAttached(SENSOR_CHANNEL channel, bool attached);
    void setTemperaturePlotVisible(bool visible);
    void setHumidityPlotVisible(bool visible);

    // --- pens, legend, titles ---
    void resetCurvePens() override;
    void replotGraphs() override;
    void styleLegendItems();
    void toggleLegendItem(QwtPlotItem *item, bool on);
    void setExternalCurveTitles(const QString &name1, const QString &name2);
    void setPlotAxisTitles(const QString &temperatureTitle, const QString &humidityTitle);
    // Hides a shown grid or shows a hidden one; answers whether it is hidden now.
    bool toggleGrid();
    bool gridHidden() const { return m_gridHidden; }

    // --- axes (the zoom dialog works through these) ---
    void getCurveDataRange(GraphAxis axis, double &minimum, double &maximum) override;
    void getAxisScale(GraphAxis axis, double &lower, double &upper) override;
    void setGraphAxisAutoScale(GraphAxis axis) override;
    void setGraphAxisScale(GraphAxis axis, double lower, double upper) override;
    void setAutoScaleRequest(GraphAxis axis, bool on) override;
    int getZoomRectIndex(int plot) override;
    // A value axis is narrowed to minimum … maximum when the data span enough of it;
    // otherwise an auto-scale request of the zoom dialog holds.
    void applyNarrowAxisWindow(GraphAxis axis, double minimum, double maximum);
    // The auto-scale choice of the zoom dialog, taken as the request of a new logging or
    // newly loaded data (the value axes narrow to the first data).
    void takeAutoScaleRequests();
    void replotAxisX();

    // --- zoom ---
    void showZoomDialog();
    // Both graphs scale themselves on every axis again.
    void zoomHome();
    bool isZoomAutoScale(GraphAxis axis) const;
    void resetZoomBases();
    void setZoomUnitLabels(int unit);

    // --- time axis ---
    // The format of the time axis for the time scale mode (0 seconds, 1 time of day,
    // 2 timestamp) and the current axis range; answers the format's code (codeWithout
    // when no plot exists).
    int setTimeFormat(int mode, bool startedToday, int codeWithout);
    void setTimeAxesBase(const QDate &date, const QTime &time);
    void resetTimeFormat();

    // The parts, for the views' tests and the screenshots.
    QwtPlot *temperaturePlot() const { return m_tempPlot; }
    QwtPlot *humidityPlot() const { return m_humPlot; }
    EnvelopeCurve *curve(SENSOR_CHANNEL channel) const { return m_curve[channel]; }
    QwtLegend *legend() const { return m_legend; }
    QwtPlotZoomer *temperatureZoomer() const { return m_tempZoomer; }
    QwtPlotZoomer *humidityZoomer() const { return m_humZoomer; }
    QwtTimeScaleDraw *timeScaleDraw(int plot) const { return plot == 1 ? m_tempTimeScaleDraw : m_humTimeScaleDraw; }
    ZoomDialog *zoomDialog() const { return m_zoomDialog; }
    bool temperatureNarrowPending() const { return m_tempNarrowPending; }
    bool temperatureAutoScaleRequested() const { return m_tempAutoScaleRequested; }

protected:
    // Hover emphasis: entering a legend entry widens its curve.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlightCurve(QwtPlotItem *curve);
    QwtPlot *plotOf(SENSOR_CHANNEL channel) const;

    const LoggedData *m_data;
    ChannelQuery m_displayed;
    ChannelQuery m_shown;
    QwtPlot *m_tempPlot = nullptr;
    QwtPlot *m_humPlot = nullptr;
    // Curves read the logged series in place (index 1 … 4); deleted here, since a curve
    // that is not shown is detached and its plot would not delete it.
    EnvelopeCurve *m_curve[CHANNEL_TABLE_SIZE] = {};
    QwtLegend *m_legend = nullptr;
    QwtPlotGrid *m_tempGrid = nullptr;
    QwtPlotGrid *m_humGrid = nullptr;
    QwtPlotZoomer *m_tempZoomer = nullptr;
    QwtPlotZoomer *m_humZoomer = nullptr;
    // Bottom-axis drawers (owned by the plots once installed).
    QwtTimeScaleDraw *m_tempTimeScaleDraw = nullptr;
    QwtTimeScaleDraw *m_humTimeScaleDraw = nullptr;
    bool m_gridHidden = false;
    ZoomDialog *m_zoomDialog = nullptr;
    QString m_timeFormat = QStringLiteral("ssssss");
    // Auto-scale requests of the value axes, taken from the zoom dialog at logging start
    // or file load, and whether the first narrow window is still to come.
    bool m_tempAutoScaleRequested = false;
    bool m_humAutoScaleRequested = false;
    bool m_tempNarrowPending = false;
    bool m_humNarrowPending = false;
};
