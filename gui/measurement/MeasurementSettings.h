#pragma once

#include "channels/ChannelDefaults.h"
#include "measurement/ChannelTypes.h"

#include <QDate>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

// Index of the logging control choice.
enum LoggingControl { LoggingManual = 0, LoggingByTime = 1, LoggingBySamples = 2 };

// Index of the duration unit choice ("dhms" counts in days).
enum DurationUnit { DurationSeconds = 0, DurationMinutes = 1, DurationHours = 2, DurationDays = 3 };

// The settings in force when logging started. They describe the logged data: the data
// file is written with them, and a change of the live settings since then is detected
// by comparing against them. Per-channel arrays are indexed 1 … 4 (0 unused).
struct MeasurementSettings {
    // Channels the logged data hold (a loaded file may hold fewer).
    bool channelInData[CHANNEL_TABLE_SIZE] = {false, true, true, true, true};
    // Channels whose measured box was checked at logging start.
    bool measuredAtStart[CHANNEL_TABLE_SIZE] = {false, true, true, true, true};
    bool displayed[CHANNEL_TABLE_SIZE] = {false, true, true, false, false};
    double offset[CHANNEL_TABLE_SIZE] = {0.0, 0.0, 0.0, 0.0, 0.0};
    QString extName[2] = {ChannelDefaults::extName(0), ChannelDefaults::extName(1)};
    int temperatureUnit = 0;
    int measurementInterval = 1;
    bool averaging = false;
    int loggingControl = LoggingManual;
    int numberOfSamples = 100;
    double durationOfLogging = 10.0;
    int durationUnit = DurationSeconds;
};
