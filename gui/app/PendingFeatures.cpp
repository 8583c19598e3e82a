// Placeholders for main-window operations whose features are not built yet.
// Each one only leaves a trace line; it is deleted here when the real operation lands
// beside the feature it belongs to.
#include "app/VelmoraGUI.h"

#include <QDebug>

namespace {
void pendingFeature(const char *operation)
{
    qDebug("VelmoraGUI: '%s' is not built yet", operation);
}
} // namespace

// --- device (connection lifecycle, device dialogs) ---

// --- acquisition loop, logging control, live values and statistics, gauges ---

// --- graphs, time axis, zoom, value table ---

