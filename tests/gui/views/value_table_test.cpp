// The value table over the logged data: columns, headers, alignment, texts, the active
// channels, resets and the remarks.
#include "views/ValueTable.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Checks a ValueTable by reading back the model it fills for a QTableView. A test sets the time
// base, resets the table, appends samples to the shared LoggedData and calls addRows(), which
// turns the samples not yet in the table into rows. Time mode, unit and active channels are
// applied when headers or rows are written, so the order of these calls decides what a cell shows.
// Rows already written keep their texts until a reset.
class ValueTableTest : public ::testing::Test
{
protected:
    // The table gets pointers to the view and the data, so both are declared before it and outlive
    // it.
    ValueTableTest() : table(&view, &data) {}

    // Adds one point to each of the four series and one remark, so all five lists stay equally
    // long and one index serves as the row number. The table is not touched; rows follow with
    // addRows().
    void append(double x, double t, double h, double e1, double e2, const QString &remark = QString())
    {
        data.series[CHANNEL_TEMPERATURE].append(QPointF(x, t));
        data.series[CHANNEL_HUMIDITY].append(QPointF(x, h));
        data.series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(x, e1));
        data.series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(x, e2));
        data.remarks.append(remark);
    }
    // An invalid QVariant also becomes an empty string here, so tests that must tell a missing
    // value from an empty one call isValid() on the data instead.
    QString text(int row, int column) const
    {
        return table.model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    QString header(int column) const { return table.model()->headerData(column, Qt::Horizontal).toString(); }

    QTableView view;
    LoggedData data;
    ValueTable table;
};

TEST_F(ValueTableTest, HeadersByTimeModeAndUnit)
{
    table.setTimeBase(QDate(2015, 3, 2), QTime(14, 0), 0);
    // The 0 selects Celsius; setHeaders() below takes 1 for Fahrenheit and 2 for Kelvin.
    table.resetTable(1, 0, QStringLiteral("Out"), QStringLiteral("In"));
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(view.model(), table.model());
    EXPECT_EQ(table.model()->columnCount(), 6);
    // QString decodes these literals as UTF-8, so the degree sign must be compiled to UTF-8 bytes.
    const QString celsius[] = {"Time [s]", "Temperature [\u00b0C]", "rel. Humidity [%]", "Out [\u00b0C]",
                               "In [\u00b0C]", "Remarks"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(header(c), celsius[c]) << c;

    table.setTimeBase(QDate(2015, 3, 2), QTime(14, 0), 1);
    // The new time mode is set first because the time header is chosen from it here.
    table.setHeaders(2, QStringLiteral("Out"), QStringLiteral("In"));
    EXPECT_EQ(header(0), QStringLiteral("Time [d hh:mm:ss]"));
    // The Kelvin headers end in a space, and the comparison is exact.
    EXPECT_EQ(header(1), QStringLiteral("Temperature [K] "));
    EXPECT_EQ(header(4), QStringLiteral("In [K] "));
    table.setTimeBase(QDate(2015, 3, 2), QTime(14, 0), 2);
    table.setHeaders(1, QStringLiteral("Out"), QStringLiteral("In"));
    EXPECT_EQ(header(0), QStringLiteral("Time [yyyy-mm-dd hh:mm:ss]"));
    EXPECT_EQ(header(3), QStringLiteral("Out [\u00b0F]"));
    // Unknown mode and unit: the time header stays, the temperature headers are empty.
    table.setTimeBase(QDate(2015, 3, 2), QTime(14, 0), 5);
    table.setHeaders(-1, QStringLiteral("Out"), QStringLiteral("In"));
    EXPECT_EQ(header(0), QStringLiteral("Time [yyyy-mm-dd hh:mm:ss]"));
    EXPECT_EQ(header(1), QString());
    EXPECT_EQ(header(2), QStringLiteral("rel. Humidity [%]"));
}

TEST_F(ValueTableTest, RowsTextsAlignmentAndRemarks)
{
    table.setTimeBase(QDate(2015, 3, 2), QTime(23, 30, 0), 1);
    table.resetTable(1, 0, QStringLiteral("TH1"), QStringLiteral("TH2"));
    append(125, 21.5, 45.0, -273.15, -273.14, QStringLiteral("TH2: value too low"));
    append(90061, -3.456, 50.005, 19.0, 0.0);
    table.addRows(false, 0xF);

    ASSERT_EQ(table.model()->rowCount(), 2);
    // 125 s is 2 min 5 s. The value -273.15 is shown as no value, while -273.14, just above it, is
    // still printed.
    const QString row0[] = {"0d  00:02:05", "21.50", "45.00", "--.--", "-273.14", "TH2: value too low"};
    // 90061 s is 86400 + 3600 + 60 + 1, so one day and 01:01:01; the start time of 23:30 plays no
    // part in this mode. Values are rounded to two decimals, -3.456 to -3.46.
    const QString row1[] = {"1d  01:01:01", "-3.46", "50.01", "19.00", "0.00", ""};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(text(0, c), row0[c]) << c;
        EXPECT_EQ(text(1, c), row1[c]) << c;
    }
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(table.model()->index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight)) << c;
    // The remarks column supplies no alignment, which leaves it to the view's default.
    EXPECT_FALSE(table.model()->index(0, 5).data(Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(table.model()->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("-3.46"));
    EXPECT_EQ(table.getRemark(0).toString(), QStringLiteral("TH2: value too low"));
    // With two samples, index 2 is the first one past the end and yields an invalid QVariant.
    EXPECT_FALSE(table.getRemark(2).isValid());
    EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(ValueTableTest, InactiveChannelsShowNoValueInEveryRow)
{
    table.resetTable(1, 0, QStringLiteral("TH1"), QStringLiteral("TH2"));
    for (int i = 0; i < 5; ++i)
        append(i, 20 + i, 40 + i, 10 + i, 5 + i);
    // Temperature and TH2 active, humidity and TH1 not.
    table.addRows(false, 0x1 | 0x8);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(text(row, 1), QString::number(20 + row, 'f', 2));
        EXPECT_EQ(text(row, 2), QStringLiteral("--.--"));
        EXPECT_EQ(text(row, 3), QStringLiteral("--.--"));
        EXPECT_EQ(text(row, 4), QString::number(5 + row, 'f', 2));
    }
    // Rows already written keep their texts; new rows follow the new channels.
    append(5, 25, 45, 15, 10);
    table.addRows(false, 0xF);
    EXPECT_EQ(text(4, 2), QStringLiteral("--.--"));
    // The mask is now 0xF, so humidity is written for this row, while row 4 keeps what the earlier
    // mask gave it.
    EXPECT_EQ(text(5, 2), QStringLiteral("45.00"));
}

TEST_F(ValueTableTest, ResetThenAddRowsWritesFromTheTop)
{
    table.setTimeBase(QDate(2015, 3, 2), QTime(23, 30, 0), 0);
    table.resetTable(1, 0, QStringLiteral("TH1"), QStringLiteral("TH2"));
    EXPECT_EQ(table.model()->rowCount(), 1);
    // After a reset the single row holds no data. The first sample fills it, which is why ten
    // samples below give ten rows and not eleven.
    EXPECT_FALSE(table.model()->index(0, 0).data().isValid());
    for (int i = 0; i < 10; ++i)
        append(i * 3600, 20, 40, 10, 5);
    table.addRows(false, 0xF);
    EXPECT_EQ(table.model()->rowCount(), 10);
    EXPECT_EQ(text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(text(9, 0), QStringLiteral("32400"));

    // A new time mode shows only after a reset; the reset rebuilds all rows.
    table.setTimeBase(QDate(2015, 3, 2), QTime(23, 30, 0), 2);
    append(36000, 20, 40, 10, 5);
    table.addRows(false, 0xF);
    EXPECT_EQ(text(9, 0), QStringLiteral("32400"));
    // 36000 s is 10 hours; counted from 23:30 this passes midnight and ends at 09:30 the next day.
    EXPECT_EQ(text(10, 0), QStringLiteral("2015-03-03  09:30:00"));
    table.resetTable(1, 0, QStringLiteral("TH1"), QStringLiteral("TH2"));
    EXPECT_EQ(table.model()->rowCount(), 1);
    table.addRows(false, 0xF);
    // The reset leaves the logged data alone, so all eleven samples are written again, now in the
    // new mode. Row 1, at 3600 s, turns from seconds into 00:30 on the next day.
    EXPECT_EQ(table.model()->rowCount(), 11);
    EXPECT_EQ(text(1, 0), QStringLiteral("2015-03-03  00:30:00"));
}

} // namespace
