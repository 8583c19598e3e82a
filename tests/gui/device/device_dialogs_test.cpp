// The device information dialog and the device selection dialog on their own.
#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/QDoubleClickToolButton.h"
#include "ui_DeviceDialog.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Builds a record whose resource name and revisions contain the serial, so a value left over from
// another device is noticed. A type other than DEVICE_TYPE_HQX01 gets the name HQX01B, even
// DEVICE_TYPE_OTHER, so the name in such a record says nothing about its family.
DEVICE_SETTINGS record(const char *serial, int type, ViSession handle = HANDLE_NONE)
{
    DEVICE_SETTINGS d;
    d.serialNumber = QString::fromLatin1(serial);
    d.resourceName = QStringLiteral("USB::0x7F3C::0x80F8::%1::RAW").arg(d.serialNumber);
    d.deviceName = type == DEVICE_TYPE_HQX01 ? QStringLiteral("HQX01") : QStringLiteral("HQX01B");
    d.deviceType = type;
    d.handle = handle;
    d.manufacturer = QStringLiteral("Korvane");
    d.firmwareRevision = QStringLiteral("fw %1").arg(d.serialNumber);
    d.driverRevision = QStringLiteral("drv %1").arg(d.serialNumber);
    return d;
}

// An index outside the model gives an empty text and no error. The number of rows and columns
// therefore has to be checked before an empty cell means anything.
QString cell(const DeviceInfos &infos, int row, int column)
{
    return infos.model()->index(row, column).data().toString();
}

TEST(DeviceInfosDialog, TableOfParametersEmptyUntilADeviceIsSet)
{
    DeviceInfos infos;
    EXPECT_EQ(infos.windowTitle(), QStringLiteral("Device Infos"));
    // Equal minimum and maximum sizes fix the size of the dialog. The view fits into it with a
    // margin of 30 on each side: 30 + 340 + 30 = 400 and 30 + 160 + 30 = 220.
    EXPECT_EQ(infos.minimumSize(), QSize(400, 220));
    EXPECT_EQ(infos.maximumSize(), QSize(400, 220));
    const QTreeView *view = infos.findChild<QTreeView *>(QStringLiteral("treeView_Infos"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), QRect(30, 30, 340, 160));
    EXPECT_EQ(view->font().pointSize(), 12);
    EXPECT_TRUE(view->alternatingRowColors());
    EXPECT_FALSE(view->rootIsDecorated());
    EXPECT_EQ(view->model(), infos.model());

    ASSERT_EQ(infos.model()->rowCount(), 6);
    ASSERT_EQ(infos.model()->columnCount(), 2);
    EXPECT_EQ(infos.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
    EXPECT_EQ(infos.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    const char *const labels[] = {"Manufacturer:", "Device Name:", "Serial Number:", "Firmware Revision:",
                                  "Driver Revision:", "Driver Backend:"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(cell(infos, row, 0), QLatin1String(labels[row]));
        EXPECT_TRUE(cell(infos, row, 1).isEmpty());
    }

    // Two devices are set one after the other, so the second has to replace the values in the same
    // rows. If rows were appended, row 2 would still show B0001.
    for (const char *serial : {"B0001", "B0002"}) {
        infos.setDevice(record(serial, DEVICE_TYPE_HQX01B));
        EXPECT_EQ(cell(infos, 0, 1), QStringLiteral("Korvane"));
        EXPECT_EQ(cell(infos, 1, 1), QStringLiteral("HQX01B"));
        EXPECT_EQ(cell(infos, 2, 1), QLatin1String(serial));
        EXPECT_EQ(cell(infos, 3, 1), QStringLiteral("fw %1").arg(QLatin1String(serial)));
        EXPECT_EQ(cell(infos, 4, 1), QStringLiteral("drv %1").arg(QLatin1String(serial)));
        EXPECT_EQ(cell(infos, 5, 1), QStringLiteral("Simulated probes"));
    }
    // A device of another family has no backend.
    infos.setDevice(record("X0001", DEVICE_TYPE_OTHER));
    EXPECT_TRUE(cell(infos, 5, 1).isEmpty());
}

class DeviceSelectionDialog : public ::testing::Test
{
protected:
    QDoubleClickToolButton *button(const DeviceDialog &dialog, int index)
    {
        // The entries are in the order of the device list, so the index is the same in both. at()
        // throws for an index beyond the list instead of reading past its end.
        return dialog.deviceEntries().at(static_cast<size_t>(index))->button;
    }
};

TEST_F(DeviceSelectionDialog, FormAndEmptyList)
{
    const DeviceList none;
    // An empty list is a valid list without probes, unlike a null pointer, which setDeviceList()
    // ignores. The list is declared before the dialog and so outlives it, which matters because
    // the dialog is given its address.
    DeviceDialog dialog(&none, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Device Dialog"));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.form().groupBox->title(), QStringLiteral("Device Selection"));
    EXPECT_EQ(dialog.form().pushButton_Connect->text(), QStringLiteral("Connect"));
    EXPECT_EQ(dialog.form().pushButton_Rescan->text(), QStringLiteral("Rescan"));
    EXPECT_EQ(dialog.form().pushButton_Cancel->text(), QStringLiteral("Close"));
    EXPECT_TRUE(dialog.form().pushButton_Rescan->toolTip().contains(
        QStringLiteral("Updates the list of all RDX devices powered up and connected to the PC")));
    EXPECT_TRUE(dialog.deviceEntries().empty());
    EXPECT_FALSE(dialog.form().pushButton_Connect->isEnabled());
    EXPECT_TRUE(dialog.form().pushButton_Rescan->isEnabled());

    // Nobody answers the request here. The dialog only sends the signal, and the button must stay
    // usable for another try.
    QSignalSpy rescans(&dialog, &DeviceDialog::deviceListRequest);
    dialog.form().pushButton_Rescan->click();
    EXPECT_EQ(rescans.count(), 1);
    EXPECT_TRUE(dialog.form().pushButton_Rescan->isEnabled());
}

TEST_F(DeviceSelectionDialog, ButtonPerProbeWithTheConnectedOneChecked)
{
    const DeviceList list{record("F0001", DEVICE_TYPE_HQX01), record("B0002", DEVICE_TYPE_HQX01B)};
    // The current record has an open handle while its counterpart in the list has none, so the two
    // cannot be matched by comparing whole records or handles.
    const DEVICE_SETTINGS current = record("B0002", DEVICE_TYPE_HQX01B, 7);
    DeviceDialog dialog(&list, &current);
    ASSERT_EQ(dialog.deviceEntries().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        QDoubleClickToolButton *b = button(dialog, i);
        EXPECT_EQ(b->text(), list[i].deviceName + QStringLiteral("\n") + list[i].serialNumber);
        EXPECT_EQ(b->size(), QSize(300, 70));
        EXPECT_EQ(b->iconSize(), QSize(64, 64));
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_TRUE(b->isCheckable());
        EXPECT_TRUE(b->autoExclusive());
        EXPECT_EQ(b->font().pointSize(), 12);
    }
    EXPECT_FALSE(button(dialog, 0)->isChecked());
    EXPECT_TRUE(button(dialog, 1)->isChecked());
    EXPECT_TRUE(dialog.form().pushButton_Connect->isEnabled());

    // Without a connected probe nothing is checked and Connect waits for a click.
    DEVICE_SETTINGS disconnected = current;
    // Clearing the resource name is enough to make the record count as not connected, although the
    // serial and the handle of 7 are still there.
    disconnected.resourceName.clear();
    dialog.setDeviceList(&list, &disconnected);
    ASSERT_EQ(dialog.deviceEntries().size(), 2u);
    // The buttons are fetched again through button() after the list was set, since pointers from
    // before belong to the old entries.
    EXPECT_FALSE(button(dialog, 1)->isChecked());
    EXPECT_FALSE(dialog.form().pushButton_Connect->isEnabled());
    button(dialog, 0)->click();
    EXPECT_TRUE(dialog.form().pushButton_Connect->isEnabled());
    ASSERT_TRUE(dialog.selectedDevice());
    EXPECT_EQ(dialog.selectedDevice()->serialNumber, QStringLiteral("F0001"));

    // No list: nothing changes.
    dialog.setDeviceList(nullptr, &current);
    EXPECT_EQ(dialog.deviceEntries().size(), 2u);
}

TEST_F(DeviceSelectionDialog, ConnectSendsTheSelectedProbeAndCloses)
{
    const DeviceList list{record("B0001", DEVICE_TYPE_HQX01B), record("B0002", DEVICE_TYPE_HQX01B)};
    DeviceDialog dialog(&list, nullptr);
    QSignalSpy changes(&dialog, &DeviceDialog::deviceChangeRequest);

    // Connect without a choice only closes.
    dialog.show();
    // Connect is disabled as long as nothing is selected, and click() does nothing on a disabled
    // button. It is enabled by hand to reach the case without a choice.
    dialog.form().pushButton_Connect->setEnabled(true);
    dialog.form().pushButton_Connect->click();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(dialog.isVisible());

    // Connect has closed the dialog, which only hides it here, so the same object can be shown and
    // used again.
    dialog.show();
    button(dialog, 1)->click();
    dialog.form().pushButton_Connect->click();
    ASSERT_EQ(changes.count(), 1);
    // The signal carries a pointer to a record. value() gives null if the argument has another
    // type, hence the check before it is used.
    const DEVICE_SETTINGS *sent = changes.first().first().value<const DEVICE_SETTINGS *>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->serialNumber, QStringLiteral("B0002"));
    EXPECT_EQ(sent->resourceName, list[1].resourceName);
    EXPECT_FALSE(dialog.isVisible());

    // A new list forgets the choice.
    dialog.setDeviceList(&list, nullptr);
    EXPECT_EQ(dialog.selectedDevice(), nullptr);
}

TEST_F(DeviceSelectionDialog, DoubleClickSendsThatProbeAtOnce)
{
    const DeviceList list{record("B0001", DEVICE_TYPE_HQX01B), record("B0002", DEVICE_TYPE_HQX01B)};
    DeviceDialog dialog(&list, nullptr);
    dialog.show();
    QSignalSpy changes(&dialog, &DeviceDialog::deviceChangeRequest);
    // A double click also contains ordinary presses and releases. The request must still be sent
    // just once, without Connect being used.
    QTest::mouseDClick(button(dialog, 0), Qt::LeftButton);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().value<const DEVICE_SETTINGS *>()->serialNumber, QStringLiteral("B0001"));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
