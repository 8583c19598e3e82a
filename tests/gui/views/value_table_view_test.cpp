// The "Table" tab of the main window while logging runs and the user looks at it: a new
// sample costs the view work for the rows on screen only, however many rows the table
// holds, and the new row is there.
#include "WindowFixture.h"

#include "views/ValueTable.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QIdentityProxyModel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Passes the table's model through unchanged and counts what the view asks of it.
class CountingModel : public QIdentityProxyModel
{
public:
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        ++calls;
        return QIdentityProxyModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        ++calls;
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        ++calls;
        return QIdentityProxyModel::flags(index);
    }
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override
    {
        ++calls;
        return QIdentityProxyModel::hasChildren(parent);
    }

    mutable qint64 calls = 0;
};

void processEvents()
{
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents();
}

// Calls the view makes into the model for one logged sample after rows samples, with
// the window shown on its "Table" tab.
qint64 callsForOneSample(int rows, int *rowsShown)
{
    WindowFixture f;
    f.startOn(SimProbeBuilder::revisionB("T0001").constant(1, 21.0));
    f.startLogging();
    for (int i = 0; i < rows; ++i) {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            f.series(ch).append(QPointF(i, 10.0 * ch + 0.01 * (i % 1000)));
        f.access().session().loggedRemarks().append(QString());
    }
    f.window().displayDataLog();
    f.window().resize(1000, 700);
    f.window().show();
    f.ui().DisplayArea->setCurrentIndex(1);
    processEvents();

    QAbstractItemView *view = f.ui().treeView_Table;
    CountingModel counting;
    counting.setSourceModel(view->model());
    view->setModel(&counting);
    processEvents();

    counting.calls = 0;
    f.tick();
    processEvents();
    *rowsShown = counting.rowCount();
    view->setModel(counting.sourceModel());
    return counting.calls;
}

TEST(ValueTableView, ANewSampleCostsTheShownTableOnlyTheRowsOnScreen)
{
    const int sizes[] = {1000, 10000, 100000};
    qint64 calls[3] = {};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(sizes[k]);
        int rowsShown = 0;
        calls[k] = callsForOneSample(sizes[k], &rowsShown);
        EXPECT_EQ(rowsShown, sizes[k] + 1);
        // A screen of rows, six columns, a few questions per cell.
        EXPECT_LT(calls[k], 2000);
    }
    // Independent of the rows above the screen.
    EXPECT_LE(calls[2], calls[0] + 100);
}

} // namespace
