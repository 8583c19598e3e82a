#pragma once

#include <QString>

// Keeps a test or benchmark program away from the user's real environment: offscreen
// windows (unless a platform is chosen), settings and the documents folder under dir,
// and a first-start unit question that answers at once. Call before the QApplication.
void isolateTestEnvironment(const QString &dir);
