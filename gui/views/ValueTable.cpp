#include "views/ValueTable.h"

#include "views/TimeAxisFormat.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {
const char *const kNoValue = "--.--";

QString trTable(const char *text)
{
    return QCoreApplication::translate("ValueTable", text);
}

// "%1 [°C]", "%1 [°F]", "%1 [K] " (the kelvin form ends in one space); empty for
// any other unit.
QString unitHeader(int unit, const QString &name)
{
    static const char *const forms[] = {"%1 [\u00b0C]", "%1 [\u00b0F]", "%1 [K] "};
    if (unit < 0 || unit > 2)
        return QString();
    return QString::fromUtf8(forms[unit]).arg(name);
}
} // namespace

// --- model ---

ValueTableModel::ValueTableModel(const LoggedData *data, QObject *parent) : QAbstractTableModel(parent), m_data(data)
{
}

int ValueTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : qMax(m_rowsFilled, m_emptyRows);
}

int ValueTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ValueTableModel::Segment &ValueTableModel::segmentOf(int row) const
{
    auto it = std::upper_bound(m_segments.constBegin(), m_segments.constEnd(), row,
                               [](int r, const Segment &s) { return r < s.firstRow; });
    return *(it - 1);
}

QString ValueTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= m_rowsFilled || column < 0 || column >= ColumnCount)
        return QString();
    const Segment &segment = segmentOf(row);
    if (column == 0) {
        const SampleSeries &t = m_data->series[CHANNEL_TEMPERATURE];
        return row < t.size() ? TimeAxisFormat::tableTime(segment.timeMode, t[row].x(), segment.measStart)
                              : QString();
    }
    if (column == 5)
        return m_data->remarks.value(row);
    const SENSOR_CHANNEL ch = ALL_CHANNELS[column - 1];
    const SampleSeries &s = m_data->series[ch];
    const bool active = segment.activeMask & (1 << (ch - FIRST_CHANNEL));
    if (!active || row >= s.size() || isNotMeasuredMarker(s[row].y()))
        return QString::fromLatin1(kNoValue);
    return QString::number(s[row].y(), 'f', 2);
}

QVariant ValueTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return index.column() <= 4 ? QVariant(int(Qt::AlignRight)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (index.row() >= m_rowsFilled)
        return QVariant();
    return cellText(index.row(), index.column());
}

QVariant ValueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0
        && section < ColumnCount)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ValueTableModel::setHeader(int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount || m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ValueTableModel::reset(int rows)
{
    beginResetModel();
    m_rowsFilled = 0;
    m_emptyRows = qMax(rows, 0);
    m_segments.clear();
    endResetModel();
}

void ValueTableModel::fill(int count, int timeMode, const QDateTime &measStart, int activeMask)
{
    if (count <= m_rowsFilled)
        return;
    const int first = m_rowsFilled;
    if (m_segments.isEmpty() || m_segments.last().timeMode != timeMode || m_segments.last().measStart != measStart
        || m_segments.last().activeMask != activeMask) {
        if (!m_segments.isEmpty() && m_segments.last().firstRow == first)
            m_segments.removeLast();
        m_segments.append(Segment{first, timeMode, measStart, activeMask});
    }
    const int rowsBefore = rowCount();
    if (count > rowsBefore) {
        beginInsertRows(QModelIndex(), rowsBefore, count - 1);
        m_rowsFilled = count;
        endInsertRows();
    } else {
        m_rowsFilled = count;
    }
    // Empty rows that now carry samples.
    const int lastRewritten = qMin(rowsBefore, count) - 1;
    if (lastRewritten >= first)
        emit dataChanged(index(first, 0), index(lastRewritten, ColumnCount - 1));
}

// --- table ---

ValueTable::ValueTable(QTableView *view, const LoggedData *data) : m_view(view), m_data(data)
{
    if (!m_view)
        return;
    // Rows of one fixed height, one line of text each: the view never measures a row.
    QHeaderView *rows = m_view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(m_view->fontMetrics().height());
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ValueTable::setTimeBase(const QDate &date, const QTime &time, int timeMode)
{
    m_measStart.setTime(time);
    m_measStart.setDate(date);
    m_timeMode = timeMode;
}

void ValueTable::resetTable(int rows, int unit, const QString &name1, const QString &name2)
{
    if (!m_model) {
        m_model = new ValueTableModel(m_data, this);
        m_model->reset(0);
        setHeaders(unit, name1, name2);
        if (m_view)
            m_view->setModel(m_model);
    } else {
        m_model->reset(0);
        setHeaders(unit, name1, name2);
    }
    m_model->reset(rows);
    resizeColumns();
}

void ValueTable::setHeaders(int unit, const QString &name1, const QString &name2)
{
    if (!m_model)
        return;
    switch (m_timeMode) {
    case 0:
        m_model->setHeader(0, trTable("Time [s]"));
        break;
    case 1:
        m_model->setHeader(0, trTable("Time [d hh:mm:ss]"));
        break;
    case 2:
        m_model->setHeader(0, trTable("Time [yyyy-mm-dd hh:mm:ss]"));
        break;
    default:
        break;
    }
    m_model->setHeader(1, unitHeader(unit, trTable("Temperature")));
    m_model->setHeader(2, trTable("rel. Humidity [%]"));
    m_model->setHeader(3, unitHeader(unit, name1));
    m_model->setHeader(4, unitHeader(unit, name2));
    m_model->setHeader(5, trTable("Remarks"));
    resizeColumns();
}

void ValueTable::addRows(bool, int activeMask)
{
    if (!m_model || !m_view)
        return;
    m_activeMask = activeMask;
    const int n = m_data->count();
    // A new measurement starts from the top.
    if (n == 1 && m_model->rowsFilled() > 0)
        m_model->reset(1);
    m_model->fill(n, m_timeMode, m_measStart, m_activeMask);
}

QVariant ValueTable::getRemark(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowsFilled())
        return QVariant();
    return m_data->remarks.value(row);
}

void ValueTable::resizeColumns()
{
    if (!m_view || !m_model)
        return;
    for (int c = 0; c < ValueTableModel::ColumnCount; ++c)
        m_view->resizeColumnToContents(c);
}
