#include "views/SampleSummary.h"

#include <algorithm>

namespace {
// Exact comparison: QPointF's own operator is fuzzy.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return a.x() == b.x() && a.y() == b.y();
}
} // namespace

void MinMaxSummary::clear()
{
    m_count = 0;
    m_levels.clear();
}

void MinMaxSummary::extend(const SampleSeries &series, int newCount)
{
    for (int i = m_count; i < newCount; ++i) {
        const double y = series[i].y();
        for (int k = 0; k < m_levels.size(); ++k) {
            QVector<MinMax> &level = m_levels[k];
            const int entry = i >> (kShift * (k + 1));
            if (entry == level.size())
                level.append(MinMax());
            level[entry].addMeasured(y);
        }
        m_count = i + 1;
        // The top level stays at most kFanOut entries long: a new level on top when
        // it grows beyond.
        while ((m_levels.isEmpty() ? m_count : m_levels.last().size()) > kFanOut) {
            QVector<MinMax> above;
            if (m_levels.isEmpty()) {
                for (int s = 0; s < m_count; ++s) {
                    if ((s >> kShift) == above.size())
                        above.append(MinMax());
                    above[s >> kShift].addMeasured(series[s].y());
                }
            } else {
                const QVector<MinMax> &top = m_levels.last();
                for (int e = 0; e < top.size(); ++e) {
                    if ((e >> kShift) == above.size())
                        above.append(MinMax());
                    above[e >> kShift].add(top[e]);
                }
            }
            m_levels.append(above);
        }
    }
}

MinMax MinMaxSummary::range(const SampleSeries &series, int first, int last) const
{
    MinMax result;
    int lo = qMax(first, 0);
    int hi = qMin(last, m_count - 1) + 1; // exclusive
    if (lo >= hi)
        return result;
    // Raw samples up to the first and from the last whole block, then the same one level
    // up, until the range is covered.
    const int mask = kFanOut - 1;
    while (lo < hi && (lo & mask) != 0)
        result.addMeasured(series[lo++].y());
    while (hi > lo && (hi & mask) != 0)
        result.addMeasured(series[--hi].y());
    lo >>= kShift;
    hi >>= kShift;
    for (int k = 0; k < m_levels.size() && lo < hi; ++k) {
        const QVector<MinMax> &level = m_levels[k];
        if (k + 1 == m_levels.size()) {
            while (lo < hi)
                result.add(level[lo++]);
            break;
        }
        while (lo < hi && (lo & mask) != 0)
            result.add(level[lo++]);
        while (hi > lo && (hi & mask) != 0)
            result.add(level[--hi]);
        lo >>= kShift;
        hi >>= kShift;
    }
    if (m_levels.isEmpty()) {
        // Fewer than two blocks of samples: no level yet, the rest is raw.
        for (int i = lo << kShift; i < (hi << kShift); ++i)
            result.addMeasured(series[i].y());
    }
    return result;
}

void SampleSeriesData::sync()
{
    const int available = m_series->size();
    const int known = m_summary.count();
    if (available < known || (known > 0 && !samePoint((*m_series)[known - 1], m_lastKnown))) {
        rebuild();
        return;
    }
    for (int i = known; i < available; ++i) {
        const QPointF &p = (*m_series)[i];
        if (!m_x.empty && p.x() < m_x.maximum)
            m_xAscending = false;
        m_x.add(p.x());
        m_y.addMeasured(p.y());
    }
    m_summary.extend(*m_series, available);
    if (available > 0)
        m_lastKnown = (*m_series)[available - 1];
}

void SampleSeriesData::rebuild()
{
    ++m_generation;
    m_summary.clear();
    m_x = MinMax();
    m_y = MinMax();
    m_xAscending = true;
    m_lastKnown = QPointF();
    sync();
}

bool SampleSeriesData::isStale() const
{
    const int known = m_summary.count();
    return known > m_series->size() || (known > 0 && !samePoint((*m_series)[known - 1], m_lastKnown));
}

size_t SampleSeriesData::size() const
{
    // The series may have been cleared since the last sync.
    return static_cast<size_t>(qMin(m_summary.count(), m_series->size()));
}

QPointF SampleSeriesData::sample(size_t i) const
{
    return (*m_series)[static_cast<int>(i)];
}

QRectF SampleSeriesData::boundingRect() const
{
    if (size() == 0 || m_x.empty)
        return QRectF(1.0, 1.0, -2.0, -2.0); // invalid, as for any empty Qwt series
    if (m_y.empty)
        return QRectF(m_x.minimum, 1.0, m_x.maximum - m_x.minimum, -2.0);
    return QRectF(m_x.minimum, m_y.minimum, m_x.maximum - m_x.minimum, m_y.maximum - m_y.minimum);
}

int SampleSeriesData::lowerBound(double x) const
{
    const SampleSeries &s = *m_series;
    const int n = static_cast<int>(size());
    return static_cast<int>(std::lower_bound(s.constBegin(), s.constBegin() + n, x,
                                             [](const QPointF &p, double v) { return p.x() < v; })
                            - s.constBegin());
}

int SampleSeriesData::upperBound(double x) const
{
    const SampleSeries &s = *m_series;
    const int n = static_cast<int>(size());
    return static_cast<int>(std::upper_bound(s.constBegin(), s.constBegin() + n, x,
                                             [](double v, const QPointF &p) { return v < p.x(); })
                            - s.constBegin());
}
