#pragma once

#include "views/SampleSummary.h"

#include <qwt_plot_curve.h>

// A plot curve over a SampleSeriesData whose drawing cost is bounded by the width of
// the plot rather than by the number of samples. Where several samples fall into one
// pixel column, the column is drawn as what a polyline through all of them would leave
// there: a run as wide as the pen from the column's lowest to its highest sample (taken
// from the min/max summary), reaching half-way to the neighbouring columns' samples. Spikes therefore stay visible at
// any zoom; with few samples per column every sample is drawn as it is. A sample whose
// channel was not measured is no point: the line breaks there, either way.
class EnvelopeCurve : public QwtPlotCurve
{
public:
    explicit EnvelopeCurve(const QString &title = QString());

    // The data (owned by the curve, as any Qwt series).
    void setSeriesData(SampleSeriesData *data);
    SampleSeriesData *seriesData() const { return m_data; }

    // Draw every sample, never the envelope (for comparison).
    void setEnvelopeEnabled(bool on) { m_envelopeEnabled = on; }
    bool envelopeEnabled() const { return m_envelopeEnabled; }
    // Whether the last drawing used the envelope.
    bool lastDrawUsedEnvelope() const { return m_lastDrawUsedEnvelope; }
    // Pixel columns the last envelope drawing filled.
    int lastPointCount() const { return m_lastPointCount; }

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;

private:
    // Samples from … to one by one, as Qwt draws them, in runs between the samples that
    // were not measured; a measured sample alone between them is drawn as a dot.
    void drawMeasuredRuns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const;
    void drawEnvelope(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int from, int to) const;

    // Per pixel column with a measured sample: its samples, the first and last sample's
    // y (when they were measured: only then does a line join them to the neighbouring
    // samples) and the extremes of the measured ones, in pixels.
    struct Column {
        int x;
        int firstIndex, lastIndex;
        double first, last, top, bottom;
        bool firstMeasured, lastMeasured;
    };
    // What the columns were computed for.
    struct CacheKey {
        double xs1, xs2, xp1, xp2, ys1, ys2, yp1, yp2;
        bool round;
        int from;
        quint64 generation;
        bool operator==(const CacheKey &o) const
        {
            return xs1 == o.xs1 && xs2 == o.xs2 && xp1 == o.xp1 && xp2 == o.xp2 && ys1 == o.ys1 && ys2 == o.ys2
                && yp1 == o.yp1 && yp2 == o.yp2 && round == o.round && from == o.from && generation == o.generation;
        }
    };

    SampleSeriesData *m_data = nullptr;
    mutable QVector<Column> m_columns;
    mutable CacheKey m_columnsKey{};
    bool m_envelopeEnabled = true;
    mutable bool m_lastDrawUsedEnvelope = false;
    mutable int m_lastPointCount = 0;
};
