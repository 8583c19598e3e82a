#pragma once

// The texts the driver families answer for a status (errorMessage): the same for every
// family, so that a status reads the same whichever serves the probe.

#include "device/driver/ProbeDriverTypes.h"

#include <QString>

QString probeStatusText(ViStatus status);

// Writes text into a driver text buffer of 256 characters (cut to fit).
void copyDriverText(const QString &text, ViChar *buffer);
