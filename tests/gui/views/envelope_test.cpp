// The curves' view of the logged series: the min/max summary, bounds kept as samples
// arrive, and the envelope drawing against drawing every sample; samples of a channel
// that was not measured are no points.
#include "views/EnvelopeCurve.h"
#include "views/SampleSummary.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

SampleSeries randomSeries(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    SampleSeries s;
    for (int i = 0; i < n; ++i)
        s.append(QPointF(i, random.bounded(2000) / 100.0 - 10.0));
    return s;
}

TEST(MinMaxSummary, RangesEqualABruteForceScan)
{
    const SampleSeries s = randomSeries(5000, 7);
    MinMaxSummary summary;
    // Grown in uneven steps, as samples arrive.
    for (int n : {1, 2, 17, 255, 256, 257, 4095, 4096, 4097, 5000})
        summary.extend(s, n);
    EXPECT_EQ(summary.count(), 5000);
    EXPECT_GE(summary.levelCount(), 2);
    QRandomGenerator random(11);
    for (int k = 0; k < 2000; ++k) {
        int a = random.bounded(5000), b = random.bounded(5000);
        if (a > b)
            std::swap(a, b);
        double lo = s[a].y(), hi = s[a].y();
        for (int i = a; i <= b; ++i) {
            lo = qMin(lo, s[i].y());
            hi = qMax(hi, s[i].y());
        }
        const MinMax m = summary.range(s, a, b);
        ASSERT_FALSE(m.empty);
        ASSERT_EQ(m.minimum, lo) << a << ".." << b;
        ASSERT_EQ(m.maximum, hi) << a << ".." << b;
    }
}

TEST(SampleSeriesData, ShowsNewSamplesOnlyAfterSyncAndKeepsItsBounds)
{
    SampleSeries s;
    SampleSeriesData data(&s);
    EXPECT_EQ(data.size(), 0u);
    EXPECT_FALSE(data.boundingRect().isValid());

    s << QPointF(0, 20.0) << QPointF(1, 21.5) << QPointF(2, 19.0);
    EXPECT_EQ(data.size(), 0u);
    data.sync();
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(data.boundingRect(), QRectF(0.0, 19.0, 2.0, 2.5));

    s << QPointF(3, 25.0);
    data.sync();
    EXPECT_EQ(data.boundingRect(), QRectF(0.0, 19.0, 3.0, 6.0));
    EXPECT_EQ(data.sample(3), QPointF(3, 25.0));
    EXPECT_EQ(data.lowerBound(1.5), 2);
    EXPECT_EQ(data.upperBound(2.0), 3);

    // Rewritten in place (a new offset): the last known sample changed, all is taken in again.
    for (QPointF &p : s)
        p.ry() += 1.0;
    data.sync();
    EXPECT_EQ(data.boundingRect(), QRectF(0.0, 20.0, 3.0, 6.0));
    EXPECT_EQ(data.summary().range(s, 0, 3).minimum, 20.0);

    // Cleared: nothing to show, even before the next sync.
    s.clear();
    EXPECT_EQ(data.size(), 0u);
    data.sync();
    EXPECT_FALSE(data.boundingRect().isValid());

    // Data whose time goes back cannot be mapped to columns.
    s << QPointF(5, 1.0) << QPointF(4, 2.0);
    data.sync();
    EXPECT_FALSE(data.xAscending());
}

// A slow wave with noise and single-sample spikes up and down.
SampleSeries spikySeries(int n)
{
    QRandomGenerator random(3);
    SampleSeries s;
    s.reserve(n);
    for (int i = 0; i < n; ++i) {
        double y = 20.0 + 3.0 * std::sin(i / 9000.0) + random.bounded(100) / 1000.0;
        if (i % 15013 == 777)
            y += 8.0;
        if (i % 23011 == 5)
            y -= 9.5;
        s.append(QPointF(i, y));
    }
    return s;
}

QImage render(const EnvelopeCurve &curve, double x1, double x2, const QSize &size, double yLow = 8.0,
             double yHigh = 32.0)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QwtScaleMap xMap, yMap;
    xMap.setPaintInterval(0, size.width());
    xMap.setScaleInterval(x1, x2);
    yMap.setPaintInterval(size.height(), 0);
    yMap.setScaleInterval(yLow, yHigh);
    QPainter painter(&image);
    curve.drawSeries(&painter, xMap, yMap, QRectF(QPointF(0, 0), size), 0, -1);
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

bool painted(const QImage &image, int x, int y)
{
    return y >= 0 && y < image.height() && image.pixel(x, y) != qRgb(255, 255, 255);
}

// The largest vertical distance from a pixel painted in a to the nearest pixel painted
// in the same column of b (a column painted in a but not in b counts as the height).
int maximumRunDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (!painted(a, x, y))
                continue;
            int d = 0;
            while (d < a.height() && !painted(b, x, y - d) && !painted(b, x, y + d))
                ++d;
            worst = qMax(worst, d);
        }
    }
    return worst;
}

// The highest painted row of a column (image rows grow downwards), -1 for none.
int topPaintedRow(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != qRgb(255, 255, 255))
            return y;
    return -1;
}

// A sample whose channel was not measured is no point of the curve: the curve's bounds
// and min/max summary leave it out, and neither way of drawing puts a pixel or a line
// there.
constexpr double kMarker = ABSOLUTE_ZERO_CELSIUS;

// n samples around 20 with the marker on [lateEnd), on [gapBegin, gapEnd) and at lone.
struct MarkedSeries {
    int n, lateEnd, gapBegin, gapEnd, lone;
    SampleSeries make() const
    {
        SampleSeries s;
        for (int i = 0; i < n; ++i) {
            const bool marker = i < lateEnd || (i >= gapBegin && i < gapEnd) || i == lone;
            s.append(QPointF(i, marker ? kMarker : 20.0 + 2.0 * std::sin(i / 50.0)));
        }
        return s;
    }
};

TEST(NotMeasuredCurve, BoundsAndSummaryLeaveTheMarkerOut)
{
    const SampleSeries s = MarkedSeries{3000, 40, 1000, 1300, 2222}.make();
    SampleSeriesData data(&s);
    data.sync();
    const QRectF r = data.boundingRect();
    EXPECT_EQ(r.left(), 0.0);
    EXPECT_EQ(r.right(), 2999.0);
    EXPECT_GE(r.top(), 18.0);
    EXPECT_LE(r.bottom(), 22.0);

    // Index ranges: with markers inside, at the ends, or nothing else.
    const struct {
        int first, last;
        bool empty;
    } ranges[] = {{0, 39, true},     {0, 40, false},      {1000, 1299, true}, {1001, 1290, true},
                  {999, 1300, false}, {2222, 2222, true}, {0, 2999, false},   {30, 1500, false}};
    for (const auto &c : ranges) {
        const MinMax m = data.summary().range(s, c.first, c.last);
        EXPECT_EQ(m.empty, c.empty) << c.first << ".." << c.last;
        if (!m.empty) {
            EXPECT_GE(m.minimum, 18.0) << c.first << ".." << c.last;
            EXPECT_LE(m.maximum, 22.0) << c.first << ".." << c.last;
        }
    }

    // A series of markers only has a time range but no value range: an axis scaled to
    // the data takes nothing from it.
    SampleSeries markers = {QPointF(0, kMarker), QPointF(1, kMarker), QPointF(2, kMarker)};
    SampleSeriesData none(&markers);
    none.sync();
    EXPECT_EQ(none.boundingRect().left(), 0.0);
    EXPECT_EQ(none.boundingRect().width(), 2.0);
    EXPECT_LT(none.boundingRect().height(), 0.0);
}

// Whether any row from fromRow up to toRow (exclusive) of column x is painted.
bool columnPainted(const QImage &image, int x, int fromRow, int toRow)
{
    for (int y = qMax(0, fromRow); y < toRow; ++y) {
        if (painted(image, x, y))
            return true;
    }
    return false;
}

TEST(NotMeasuredCurve, DrawsNoPointAndNoLineForTheMarker)
{
    SampleSeries s = MarkedSeries{3000, 400, 1200, 1500, 2222}.make();
    EnvelopeCurve curve;
    curve.setSeriesData(new SampleSeriesData(&s));
    curve.seriesData()->sync();
    curve.setPen(QPen(Qt::blue, 2, Qt::SolidLine));

    // y = 0 lies at row 400 · 40 / 340 ≈ 47: everything below it would be the marker
    // or a line to it.
    const QSize size(300, 400);
    const int zeroRow = static_cast<int>(size.height() * 40.0 / 340.0) + 2;
    // Both ways of drawing, over all samples and zoomed in (where few samples per column
    // are drawn one by one even with the envelope on).
    const struct {
        double x1, x2;
        bool envelope, drawnAsEnvelope;
    } views[] = {{0, 3000, true, true},       {0, 3000, false, false},     {900, 1800, true, true},
                 {1100, 1600, false, false}, {1100, 1600, true, false}, {2100, 2350, true, false}};
    for (const auto &v : views) {
        curve.setEnvelopeEnabled(v.envelope);
        const QImage image = render(curve, v.x1, v.x2, size, -300.0, 40.0);
        EXPECT_EQ(curve.lastDrawUsedEnvelope(), v.drawnAsEnvelope) << v.x1;
        auto column = [&](double x) {
            return static_cast<int>(std::lround((x - v.x1) / (v.x2 - v.x1) * size.width()));
        };
        for (int x = 0; x < size.width(); ++x)
            ASSERT_FALSE(columnPainted(image, x, zeroRow, size.height())) << v.x1 << " column " << x;
        // The columns well inside a run of markers stay empty: the line breaks there.
        for (double x : {1250.0, 1350.0, 1450.0, 100.0, 300.0}) {
            const int c = column(x);
            if (c > 2 && c < size.width() - 2) {
                EXPECT_FALSE(columnPainted(image, c, 0, size.height())) << v.x1 << " at " << x;
            }
        }
        // The measured samples are drawn.
        for (double x : {450.0, 1150.0, 1550.0, 2500.0}) {
            const int c = column(x);
            if (c >= 0 && c < size.width()) {
                EXPECT_TRUE(columnPainted(image, c, 0, zeroRow)) << v.x1 << " at " << x;
            }
        }
    }
}

TEST(EnvelopeCurve, DrawsTheSamePictureAsEverySampleSpikesIncluded)
{
    SampleSeries s = spikySeries(300000);
    auto *data = new SampleSeriesData(&s);
    data->sync();
    EnvelopeCurve curve;
    curve.setSeriesData(data);
    curve.setPen(QPen(Qt::blue, 2, Qt::SolidLine));

    const QSize size(1200, 400);
    // The whole series, a zoomed part with many samples per column, and a part with a
    // few per column; the last ends beyond the data.
    const struct {
        double x1, x2;
        bool envelope;
    } views[] = {{0, 300000, true}, {12000.5, 98000.25, true}, {140000, 150000, true}, {299000, 300400, false}};
    for (const auto &v : views) {
        curve.setEnvelopeEnabled(true);
        const QImage envelope = render(curve, v.x1, v.x2, size);
        EXPECT_EQ(curve.lastDrawUsedEnvelope(), v.envelope) << v.x1;
        curve.setEnvelopeEnabled(false);
        const QImage everyPoint = render(curve, v.x1, v.x2, size);
        EXPECT_FALSE(curve.lastDrawUsedEnvelope());
        // Both ways put every sample into the same pixel: the pictures are the same.
        if (!v.envelope) {
            EXPECT_EQ(differingPixels(envelope, everyPoint), 0) << v.x1;
            continue;
        }
        // Both ways put every sample into the same pixel column and paint each column
        // over the run from its lowest to its highest sample. They differ only in how
        // the pen's corners are shaped: the stroker joins every pair of segments and may
        // let a turn stick out by half the pen width (1 pixel), and a line between two
        // columns has slanted edges where the envelope fills straight runs that meet
        // half-way. So a painted pixel of one picture is at most one row away from a
        // painted pixel in the same column of the other; no column, run or spike is
        // lost or added.
        EXPECT_LE(maximumRunDifference(envelope, everyPoint), 1) << v.x1 << " .. " << v.x2;
        EXPECT_LE(maximumRunDifference(everyPoint, envelope), 1) << v.x1 << " .. " << v.x2;
    }

    // New samples on an unchanged scale reuse the columns already computed: the picture
    // is the one a fresh curve draws.
    for (int i = 300000; i < 300500; ++i)
        s.append(QPointF(i, i == 300400 ? 31.0 : 20.0));
    data->sync();
    curve.setEnvelopeEnabled(true);
    render(curve, 0, 300600, size);
    for (int i = 300500; i < 300600; ++i)
        s.append(QPointF(i, i == 300550 ? 9.0 : 21.0));
    data->sync();
    const QImage grown = render(curve, 0, 300600, size);
    {
        EnvelopeCurve fresh;
        auto *freshData = new SampleSeriesData(&s);
        freshData->sync();
        fresh.setSeriesData(freshData);
        fresh.setPen(curve.pen());
        EXPECT_EQ(differingPixels(grown, render(fresh, 0, 300600, size)), 0);
    }
    // A series rewritten in place is drawn sample by sample until it is taken in again,
    // then with new columns.
    for (QPointF &p : s)
        p.ry() -= 1.0;
    EXPECT_TRUE(data->isStale());
    render(curve, 0, 300600, size);
    EXPECT_FALSE(curve.lastDrawUsedEnvelope());
    data->rebuild();
    EXPECT_FALSE(data->isStale());
    const QImage shifted = render(curve, 0, 300600, size);
    {
        EnvelopeCurve fresh;
        auto *freshData = new SampleSeriesData(&s);
        freshData->sync();
        fresh.setSeriesData(freshData);
        fresh.setPen(curve.pen());
        EXPECT_EQ(differingPixels(shifted, render(fresh, 0, 300600, size)), 0);
    }
    for (QPointF &p : s)
        p.ry() += 1.0;
    data->rebuild();

    // Also where Qwt does not align points to pixels (as when a plot is rendered into a
    // picture), the envelope fills at most one run per column.
    QwtPainter::setRoundingAlignment(false);
    curve.setEnvelopeEnabled(true);
    const QImage unaligned = render(curve, 0, 300000, size);
    QwtPainter::setRoundingAlignment(true);
    EXPECT_TRUE(curve.lastDrawUsedEnvelope());
    EXPECT_LE(curve.lastPointCount(), size.width() + 2);
    curve.setEnvelopeEnabled(false);
    EXPECT_LE(maximumRunDifference(unaligned, render(curve, 0, 300000, size)), 1);

    // An upward spike of one sample reaches its value in the picture of the whole series.
    curve.setEnvelopeEnabled(true);
    const QImage whole = render(curve, 0, 300000, size);
    const int spikeSample = 777;
    const int column = qRound(spikeSample * size.width() / 300000.0);
    const double spikeRow = size.height() - (s[spikeSample].y() - 8.0) / 24.0 * size.height();
    EXPECT_LE(std::abs(topPaintedRow(whole, column) - spikeRow), 2.0);
}

// The last drawn sample alone in its pixel column, also the last samples sharing one
// time after a gap: the envelope draws them as every sample would be drawn. (Both once
// made the column search divide by a zero time span.)
TEST(EnvelopeCurve, LastSamplesAloneInTheirColumnAfterAGap)
{
    const QSize size(400, 300);
    for (int repeated : {1, 2, 3}) {
        for (double gapEnd : {6000.0, 5000.5, 12000.0}) {
            SampleSeries s = randomSeries(5000, 5);
            for (int k = 0; k < repeated; ++k)
                s.append(QPointF(gapEnd, 5.0 * k - 4.0));
            auto *data = new SampleSeriesData(&s);
            data->sync();
            EnvelopeCurve curve;
            curve.setSeriesData(data);
            curve.setPen(QPen(Qt::blue, 2, Qt::SolidLine));
            QImage pictures[2];
            for (bool envelope : {true, false}) {
                curve.setEnvelopeEnabled(envelope);
                QImage image(size, QImage::Format_ARGB32);
                image.fill(Qt::white);
                QwtScaleMap xMap, yMap;
                xMap.setPaintInterval(0, size.width());
                xMap.setScaleInterval(0, gapEnd);
                yMap.setPaintInterval(size.height(), 0);
                yMap.setScaleInterval(-12.0, 12.0);
                QPainter painter(&image);
                curve.drawSeries(&painter, xMap, yMap, QRectF(QPointF(0, 0), size), 0, -1);
                ASSERT_EQ(curve.lastDrawUsedEnvelope(), envelope) << repeated << " " << gapEnd;
                pictures[envelope] = image;
            }
            EXPECT_LE(maximumRunDifference(pictures[true], pictures[false]), 1) << repeated << " " << gapEnd;
            EXPECT_LE(maximumRunDifference(pictures[false], pictures[true]), 1) << repeated << " " << gapEnd;
            // The column of the last samples reaches from the lowest to the highest of them.
            const int column = size.width();
            EXPECT_TRUE(painted(pictures[true], column - 1, size.height() / 2 + qRound(4.0 / 24.0 * size.height())))
                << repeated << " " << gapEnd;
        }
    }
}

} // namespace
