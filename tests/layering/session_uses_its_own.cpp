// Not compiled: a source of the session's library that uses only what it may.
#include "measurement/AcquisitionSession.h"
#include "device/ProbeAdapter.h"
#include <QObject>
