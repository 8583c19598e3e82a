#pragma once

// The settings dialog as its user works it: a check box clicked, a value typed into an
// offset box. The dialog forwards both to the window, as it does for the user (a
// setter of the dialog itself changes only what it shows).
#include "UserInput.h"
#include "channels/SetupPanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

namespace SetupPanelInput {

// Clicks the channel's measured box when it is not already as wanted (also a box the
// window has disabled, as a sensor found or lost would).
inline void setMeasured(SetupPanel &panel, int channel, bool measured)
{
    UserInput::clickTo(panel.findChild<QCheckBox *>(QStringLiteral("sensMeasuredCheckBox_%1").arg(channel)), measured);
}

// Types value into the channel's offset box (which keeps it within its limits).
inline void setOffset(SetupPanel &panel, int channel, double value)
{
    if (auto *box = panel.findChild<QDoubleSpinBox *>(QStringLiteral("sensOffsetBox_%1").arg(channel)))
        box->setValue(value);
}

} // namespace SetupPanelInput
