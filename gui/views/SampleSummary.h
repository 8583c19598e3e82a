#pragma once

#include "measurement/LoggedData.h"

#include <QRectF>
#include <QVector>

#include <qwt_series_data.h>

// Smallest and largest y of a run of samples.
struct MinMax {
    double minimum = 0.0;
    double maximum = 0.0;
    bool empty = true;

    void add(double y)
    {
        if (empty) {
            minimum = maximum = y;
            empty = false;
        } else {
            if (y < minimum)
                minimum = y;
            if (y > maximum)
                maximum = y;
        }
    }
    // A logged value: the marker of a sample whose channel was not measured is left out.
    void addMeasured(double y)
    {
        if (!isNotMeasuredMarker(y))
            add(y);
    }
    void add(const MinMax &other)
    {
        if (other.empty)
            return;
        add(other.minimum);
        add(other.maximum);
    }
};

// A multi-level minimum/maximum summary of the measured y values of one series (the
// marker of a channel not measured is no value), extended as
// samples arrive. Level k holds one MinMax per block of 16^(k+1) samples, so the
// extremes of any index range come from at most 2 × 15 entries per level plus the raw
// samples at its two ends, whatever the length of the series. The raw samples stay in
// the series; the summary costs about 1/15 of a MinMax per sample.
class MinMaxSummary
{
public:
    static constexpr int kShift = 4; // blocks of 16
    static constexpr int kFanOut = 1 << kShift;

    void clear();
    // Takes in the samples count() … newCount - 1 of series.
    void extend(const SampleSeries &series, int newCount);
    int count() const { return m_count; }
    // Extremes of the measured y values of samples first … last (inclusive) of series,
    // which must be the series this summary was built from; empty when none is measured.
    MinMax range(const SampleSeries &series, int first, int last) const;
    int levelCount() const { return m_levels.size(); }

private:
    int m_count = 0;
    QVector<QVector<MinMax>> m_levels;
};

// The curves' view of one logged series, read in place: no copy per sample. The view
// takes in new samples with sync(); until then it shows the samples it had (so a curve
// changes only when the graph is updated). Bounds and the min/max summary are kept as
// samples are taken in.
class SampleSeriesData : public QwtSeriesData<QPointF>
{
public:
    explicit SampleSeriesData(const SampleSeries *series) : m_series(series) {}

    // Takes in the samples appended since the last call. A series that became shorter,
    // or whose last known sample changed, was replaced or rewritten: then everything
    // is taken in again.
    void sync();
    // Takes in every sample again (after the series was rewritten in place).
    void rebuild();

    size_t size() const override;
    QPointF sample(size_t i) const override;
    // The time range of all samples and the value range of the measured ones; without a
    // measured sample the height is negative, so that an axis scaled to the data takes
    // no value range from the series.
    QRectF boundingRect() const override;

    const SampleSeries &series() const { return *m_series; }
    // The last sample taken in is no longer what the series holds: the series was
    // rewritten or replaced since the last sync.
    bool isStale() const;
    // Changes whenever samples already taken in may have changed (every rebuild).
    quint64 generation() const { return m_generation; }
    const MinMaxSummary &summary() const { return m_summary; }
    // The x values never decrease (true for logged data); only then can columns of
    // the plot be mapped to index ranges.
    bool xAscending() const { return m_xAscending; }
    // First index whose x is not below x (size() when there is none).
    int lowerBound(double x) const;
    // First index whose x is above x (size() when there is none).
    int upperBound(double x) const;

private:
    const SampleSeries *m_series;
    MinMaxSummary m_summary;
    QPointF m_lastKnown;
    MinMax m_x;
    MinMax m_y;
    bool m_xAscending = true;
    quint64 m_generation = 0;
};
