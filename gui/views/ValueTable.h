#pragma once

#include "measurement/LoggedData.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

class QTableView;

// The value table's model: one row per logged sample, read in place from the logged
// data; texts are made when the view asks for them. Beyond the data it keeps one
// record per change of time format or active channels, so that rows already written
// keep the texts they were written with until the next reset.
class ValueTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum { ColumnCount = 6 };

    explicit ValueTableModel(const LoggedData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // No rows written; rows empty rows shown.
    void reset(int rows);
    // Rows 0 … count - 1 written: those from rowsFilled() on with the given format and
    // channels.
    void fill(int count, int timeMode, const QDateTime &measStart, int activeMask);
    int rowsFilled() const { return m_rowsFilled; }
    void setHeader(int column, const QString &text);

    // The text of a written cell; empty for the empty rows.
    QString cellText(int row, int column) const;

private:
    struct Segment {
        int firstRow;
        int timeMode;
        QDateTime measStart;
        int activeMask;
    };
    const Segment &segmentOf(int row) const;

    const LoggedData *m_data;
    int m_rowsFilled = 0;
    int m_emptyRows = 0;
    QVector<Segment> m_segments;
    QString m_headers[ColumnCount];
};

// The "Table" tab: the model on the form's table view, its headers and its time base.
// A table view rather than a tree view: a tree view lays out every row again for each
// row appended, which at a million rows costs more than a tick may take.
class ValueTable : public QObject
{
public:
    ValueTable(QTableView *view, const LoggedData *data);

    void setTimeBase(const QDate &date, const QTime &time, int timeMode);
    void resetTable(int rows, int unit, const QString &name1, const QString &name2);
    void setHeaders(int unit, const QString &name1, const QString &name2);
    // Channels (bit 0 temperature … bit 3 TH2) whose values rows written from now on show.
    void setActiveMask(int mask) { m_activeMask = mask; }
    // Writes the samples added since the last call. The rows are written the same way
    // for live and file data.
    void addRows(bool fileData, int activeMask);
    QVariant getRemark(int row) const;

    ValueTableModel *model() const { return m_model; }
    int rowsFilled() const { return m_model ? m_model->rowsFilled() : 0; }
    int timeMode() const { return m_timeMode; }

private:
    void resizeColumns();

    QTableView *m_view;
    const LoggedData *m_data;
    ValueTableModel *m_model = nullptr;
    QDateTime m_measStart;
    int m_timeMode = 0;
    int m_activeMask = 0;
};
