#pragma once

#include "views/SampleSummary.h"

#include <qwt_plot_curve.h>

// A plot curve over a SampleSeriesData whose drawing cost is bounded by the width of
// the plot rather than by the number of samples. Where several samples fall into one
// pixel column, the column is drawn as what a polyline through all of them would leave
// there: a run as wide as the pen from the column's lowest to its highest sample (taken
// from the min/max summary), reaching half-way to the neighbouring columns' samples. Spikes therefore stay visible at
// any zoom; with few samples per column every sample is drawn as it is.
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
    void drawEnvelope(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int from, int to) const;

    SampleSeriesData *m_data = nullptr;
    bool m_envelopeEnabled = true;
    mutable bool m_lastDrawUsedEnvelope = false;
    mutable int m_lastPointCount = 0;
};
