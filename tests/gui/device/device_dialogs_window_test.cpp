// The device dialogs in the main window: Connect Device lists the probes found, a double
// click switches, Rescan follows the bus, Device Information shows the probe.
#include "device_window_fixture.h"

#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/QDoubleClickToolButton.h"
#include "ui_DeviceDialog.h"

#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

namespace {

class DeviceDialogsInWindow : public DeviceWindowTest
{
};

TEST_F(DeviceDialogsInWindow, ConnectDeviceListsTheProbesAndADoubleClickSwitches)
{
    setPreferredSerial(QStringLiteral("B0001"));
    start({SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::revisionB("B0002")});
    ASSERT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0001"));
    DeviceDialog *dialog = access->deviceDialog();
    ASSERT_TRUE(dialog);

    window->form().actionConnect_Device->setEnabled(true);
    window->form().actionConnect_Device->trigger();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialog->deviceEntries().size(), 2u);
    EXPECT_TRUE(dialog->deviceEntries()[0]->button->isChecked());
    EXPECT_FALSE(dialog->deviceEntries()[1]->button->isChecked());

    QTest::mouseDClick(dialog->deviceEntries()[1]->button, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(isOpenHandle(access->currentDevice().handle));
    EXPECT_EQ(access->currentDevice().serialNumber, QStringLiteral("B0002"));
    EXPECT_EQ(access->deviceField().text(), QStringLiteral("HQX01B (simulated) B0002"));
    EXPECT_EQ(access->deviceInfos()->model()->index(2, 1).data().toString(), QStringLiteral("B0002"));
    EXPECT_TRUE(window->acquisitionTimer()->isActive());
    // Leaving B0001 made it the preferred probe; one session is open.
    EXPECT_EQ(preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(probes->bus().openSessionCount(), 1);

    // Device Information shows the dialog.
    window->form().actionDevice_Infos->trigger();
    EXPECT_TRUE(access->deviceInfos()->isVisible());

    // Rescan after a probe left lists the one remaining, checked.
    dialog->show();
    ASSERT_TRUE(probes->unplug(QStringLiteral("B0001")));
    dialog->form().pushButton_Rescan->click();
    ASSERT_EQ(dialog->deviceEntries().size(), 1u);
    EXPECT_EQ(dialog->deviceEntries()[0]->device.serialNumber, QStringLiteral("B0002"));
    EXPECT_TRUE(dialog->deviceEntries()[0]->button->isChecked());
    EXPECT_TRUE(dialog->form().pushButton_Connect->isEnabled());
}

} // namespace
