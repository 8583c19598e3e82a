#include "views/EnvelopeCurve.h"

#include <QPainter>
#include <QPolygonF>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace {
// Samples per pixel column above which the envelope is drawn.
const double kEnvelopeDensity = 2.0;

// A pixel coordinate as a whole pixel. A sample far off the canvas (a deep zoom next to
// a long gap in the data) maps to a coordinate beyond what an int holds; it is kept far
// off the canvas instead.
int wholePixel(double p)
{
    const double far = 1e9;
    return qRound(qBound(-far, p, far));
}
} // namespace

EnvelopeCurve::EnvelopeCurve(const QString &title) : QwtPlotCurve(title) {}

void EnvelopeCurve::setSeriesData(SampleSeriesData *data)
{
    m_data = data;
    setData(data);
}

void EnvelopeCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, int from, int to) const
{
    const int n = static_cast<int>(dataSize());
    if (!painter || n <= 0)
        return;
    if (to < 0)
        to = n - 1;
    from = qMax(from, 0);
    to = qMin(to, n - 1);
    if (from > to)
        return;

    m_lastDrawUsedEnvelope = false;
    // Samples rewritten since the last sync would not match the summary: then every
    // sample is drawn until the graph takes them in again.
    if (!m_data || !m_data->xAscending() || m_data->isStale() || style() != Lines || xMap.transformation()
        || xMap.p1() > xMap.p2()) {
        drawMeasuredRuns(painter, xMap, yMap, canvasRect, from, to);
        return;
    }

    // Only the samples inside the visible time range, plus one on either side for the
    // lines that enter and leave the canvas.
    const double s1 = qMin(xMap.s1(), xMap.s2());
    const double s2 = qMax(xMap.s1(), xMap.s2());
    const int first = qMax(from, m_data->lowerBound(s1) - 1);
    const int last = qMin(to, m_data->upperBound(s2));
    if (first > last)
        return;

    const double columns = qMax(1.0, std::abs(xMap.p2() - xMap.p1()));
    if (!m_envelopeEnabled || (last - first + 1) <= kEnvelopeDensity * columns) {
        drawMeasuredRuns(painter, xMap, yMap, canvasRect, first, last);
        return;
    }
    m_lastDrawUsedEnvelope = true;
    painter->save();
    painter->setPen(pen());
    drawEnvelope(painter, xMap, yMap, canvasRect, first, last);
    painter->restore();
}

void EnvelopeCurve::drawMeasuredRuns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect, int from, int to) const
{
    auto measured = [this](int i) { return !isNotMeasuredMarker(sample(i).y()); };
    int i = from;
    while (i <= to) {
        if (!measured(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < to && measured(j + 1))
            ++j;
        if (j > i) {
            QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, i, j);
        } else {
            const QPointF p = sample(i);
            painter->save();
            painter->setPen(pen());
            painter->drawPoint(QPointF(xMap.transform(p.x()), yMap.transform(p.y())));
            painter->restore();
        }
        i = j + 1;
    }
}

void EnvelopeCurve::drawEnvelope(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &, int from, int to) const
{
    // Samples are put into pixel columns by the rounding Qwt applies to every point of
    // a curve when it aligns to pixels, so that both ways of drawing put each sample into
    // the same column.
    const bool round = QwtPainter::roundingAlignment(painter);
    auto py = [&](double v) {
        const double p = yMap.transform(v);
        return round ? static_cast<double>(wholePixel(p)) : p;
    };
    auto columnOf = [&](double x) { return wholePixel(xMap.transform(x)); };
    const SampleSeries &s = m_data->series();
    const MinMaxSummary &summary = m_data->summary();

    // The last index from i on (up to to) whose sample lies in column. The search starts
    // where the column's border lies if the samples are evenly spread (as logged samples
    // are), so it touches only a few samples next to each other: across a long series
    // the memory reads, not the arithmetic, are the cost.
    const double xLast = s[to].x();
    auto inColumn = [&](int k, int column) { return columnOf(s[k].x()) <= column; };
    auto lastInColumn = [&](int i, int to, int column) {
        int guess = i;
        // Without later samples at a later time (the last sample alone in its column, or
        // the last ones all at one time) there is nothing to interpolate over.
        if (to > i && xLast > s[i].x()) {
            const double border = xMap.invTransform(column + 0.5);
            const double share = (border - s[i].x()) / (xLast - s[i].x());
            guess = i + static_cast<int>(qBound(0.0, share, 1.0) * (to - i));
        }
        // Bracket [lo, hi]: lo in the column, hi beyond it (or hi = to + 1).
        int lo = i, hi = to + 1;
        int step = 1;
        if (inColumn(guess, column)) {
            lo = guess;
            while (lo + step <= to && inColumn(lo + step, column)) {
                lo += step;
                step *= 2;
            }
            hi = qMin(to + 1, lo + step);
        } else {
            hi = guess;
            while (hi - step > i && !inColumn(hi - step, column)) {
                hi -= step;
                step *= 2;
            }
            lo = qMax(i, hi - step);
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (inColumn(mid, column))
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    };

    // Columns computed by the last drawing stay valid while the scales, the first
    // sample and the series' contents stay: then only the last column and the new
    // samples are looked at again (a new sample on an unchanged scale costs almost
    // nothing).
    const CacheKey key{xMap.s1(), xMap.s2(), xMap.p1(), xMap.p2(), yMap.s1(), yMap.s2(), yMap.p1(), yMap.p2(),
                       round, from, m_data->generation()};
    QVector<Column> &columns = m_columns;
    int i = from;
    if (key == m_columnsKey && !columns.isEmpty() && columns.last().lastIndex <= to) {
        i = columns.last().firstIndex;
        columns.removeLast();
    } else {
        columns.clear();
        columns.reserve(static_cast<int>(std::abs(xMap.p2() - xMap.p1())) + 8);
        m_columnsKey = key;
    }
    while (i <= to) {
        const int column = columnOf(s[i].x());
        // The last sample that falls into the same column (columns never go back, the
        // x values ascend).
        const int j = lastInColumn(i, to, column);
        // A column without a measured sample stays empty.
        const MinMax m = summary.range(s, i, j);
        if (!m.empty) {
            const double a = py(m.minimum), b = py(m.maximum);
            const bool firstMeasured = !isNotMeasuredMarker(s[i].y());
            const bool lastMeasured = !isNotMeasuredMarker(s[j].y());
            columns.append(Column{column, i, j, firstMeasured ? py(s[i].y()) : a, lastMeasured ? py(s[j].y()) : a,
                                  qMin(a, b), qMax(a, b), firstMeasured, lastMeasured});
        }
        i = j + 1;
    }

    // A polyline through all samples of a column paints the column over the run from its
    // lowest to its highest sample, and the line to the neighbouring column crosses the
    // border between them half-way between the two samples. So each column is one
    // filled run as wide as the pen, reaching half-way to its neighbours; lines to
    // columns further away are drawn as lines.
    // A line joins two columns only where two measured samples follow each other.
    auto joined = [](const Column &a, const Column &b) {
        return b.firstIndex == a.lastIndex + 1 && a.lastMeasured && b.firstMeasured;
    };
    const double w = qMax(qreal(1.0), pen().widthF());
    const QColor colour = pen().color();
    QVector<QLineF> jumps;
    for (int k = 0; k < columns.size(); ++k) {
        const Column &c = columns[k];
        double top = c.top, bottom = c.bottom;
        if (k > 0 && columns[k - 1].x == c.x - 1 && joined(columns[k - 1], c)) {
            const double border = (columns[k - 1].last + c.first) / 2;
            top = qMin(top, border);
            bottom = qMax(bottom, border);
        }
        if (k + 1 < columns.size() && joined(c, columns[k + 1])) {
            const Column &next = columns[k + 1];
            if (next.x == c.x + 1) {
                const double border = (c.last + next.first) / 2;
                top = qMin(top, border);
                bottom = qMax(bottom, border);
            } else {
                jumps.append(QLineF(c.x, c.last, next.x, next.first));
            }
        }
        painter->fillRect(QRectF(c.x - w / 2, top - w / 2, w, bottom - top + w), colour);
    }
    m_lastPointCount = columns.size();
    if (!jumps.isEmpty())
        painter->drawLines(jumps);
}
