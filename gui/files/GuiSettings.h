#pragma once

#include <QString>

// Characters an external sensor's name may have (the name boxes take no more).
constexpr int kMaxExtNameLength = 25;

// The settings the program keeps between runs. Temperatures are held in °C.
// Index 1 … 4 of the per-channel arrays is the channel number; 0 is unused.
struct GuiSettings {
    QString dataPath;
    QString configPath;
    QString saveDataPath;
    bool measured[5] = {false, true, true, false, false};
    bool displayed[5] = {false, true, true, false, false};
    QString extName[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    double offset[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double limitLow[5] = {0.0, 10.0, 30.0, 10.0, 10.0};
    double limitHigh[5] = {0.0, 30.0, 60.0, 30.0, 30.0};
    int temperatureUnit = 0;
    int measurementInterval = 1;
    bool averaging = true;
    int loggingMode = 0;
    int numberOfSamples = 100;
    double durationOfLogging = 10.0;
    int durationUnit = 0;
    int timeScaleMode = 0;
    int activeDisplayArea = 0;
};
