#pragma once

#include "channels/ChannelDefaults.h"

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
    QString extName[2] = {ChannelDefaults::extName(0), ChannelDefaults::extName(1)};
    double offset[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double limitLow[5] = {ChannelDefaults::kWindowLow[0], ChannelDefaults::kWindowLow[1],
                          ChannelDefaults::kWindowLow[2], ChannelDefaults::kWindowLow[3],
                          ChannelDefaults::kWindowLow[4]};
    double limitHigh[5] = {ChannelDefaults::kWindowHigh[0], ChannelDefaults::kWindowHigh[1],
                           ChannelDefaults::kWindowHigh[2], ChannelDefaults::kWindowHigh[3],
                           ChannelDefaults::kWindowHigh[4]};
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
