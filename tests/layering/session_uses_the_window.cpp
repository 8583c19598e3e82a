// Not compiled: a source of the session's library that reaches into the window, which
// the layering check must refuse.
#include "measurement/AcquisitionSession.h"
#include "app/VelmoraGUI.h"
