// The device dialogs in the main window: Connect Device lists the probes found, a double
// click switches, Rescan follows the bus, Device Information shows the probe.
#include "WindowFixture.h"

#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"

#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/QDoubleClickToolButton.h"
#include "ui_DeviceDialog.h"

#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace DeviceDialogsWindowTests {

class DeviceDialogsInWindow : public ::testing::Test
{
protected:
    WindowFixture f;
};

TEST_F(DeviceDialogsInWindow, ConnectDeviceListsTheProbesAndADoubleClickSwitches)
{
    WindowFixture::setPreferredSerial(QStringLiteral("B0001"));
    f.probes(QList<SimProbeBuilder>{SimProbeBuilder::revisionB("B0001"), SimProbeBuilder::revisionB("B0002")});
    f.start(WindowFixture::TimerAsLeft);
    ASSERT_EQ(f.window().currentDevice().serialNumber, QStringLiteral("B0001"));
    DeviceDialog *dialog = f.window().findChild<DeviceDialog *>();
    ASSERT_TRUE(dialog);

    f.window().form().actionConnect_Device->setEnabled(true);
    f.window().form().actionConnect_Device->trigger();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialog->deviceEntries().size(), 2u);
    EXPECT_TRUE(dialog->deviceEntries()[0]->button->isChecked());
    EXPECT_FALSE(dialog->deviceEntries()[1]->button->isChecked());

    QTest::mouseDClick(dialog->deviceEntries()[1]->button, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(isOpenHandle(f.window().currentDevice().handle));
    EXPECT_EQ(f.window().currentDevice().serialNumber, QStringLiteral("B0002"));
    EXPECT_EQ(f.deviceFieldText(), QStringLiteral("HQX01B (simulated) B0002"));
    EXPECT_EQ(f.window().findChild<DeviceInfos *>()->model()->index(2, 1).data().toString(), QStringLiteral("B0002"));
    EXPECT_TRUE(f.window().acquisitionTimer()->isActive());
    // Leaving B0001 made it the preferred probe; one session is open.
    EXPECT_EQ(WindowFixture::preferredSerial().toString(), QStringLiteral("B0001"));
    EXPECT_EQ(f.probeBus().bus().openSessionCount(), 1);

    // Device Information shows the dialog.
    f.window().form().actionDevice_Infos->trigger();
    EXPECT_TRUE(f.window().findChild<DeviceInfos *>()->isVisible());

    // Rescan after a probe left lists the one remaining, checked.
    dialog->show();
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("B0001")));
    dialog->form().pushButton_Rescan->click();
    ASSERT_EQ(dialog->deviceEntries().size(), 1u);
    EXPECT_EQ(dialog->deviceEntries()[0]->device.serialNumber, QStringLiteral("B0002"));
    EXPECT_TRUE(dialog->deviceEntries()[0]->button->isChecked());
    EXPECT_TRUE(dialog->form().pushButton_Connect->isEnabled());
}

} // namespace DeviceDialogsWindowTests
