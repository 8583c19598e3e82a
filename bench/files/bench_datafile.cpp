// Save and load time of a measurement data file of 10^6 samples in four channels, the
// file on disk as the program writes and reads it. Prints each time (the median of a
// few runs), the ratio of load to save measured in the same run, and whether both meet
// their targets (each at most 2 s, load at most 3 times save).
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSamples = 1000000;
constexpr int kRuns = 3;
constexpr double kTargetSeconds = 2.0;
constexpr double kTargetRatio = 3.0;

DataFileFormat::SettingsBlock settings()
{
    DataFileFormat::SettingsBlock b;
    b.date = QDate(2020, 1, 1);
    b.time = QTime(12, 0, 0);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        b.channel[ch] = {true, true, 0.0, 0.0, 50.0, 10.0, 30.0};
    }
    b.measurementInterval = 1;
    b.loggingControl = 0; // manual: any number of samples
    return b;
}

// Indoor-like values varying from sample to sample; now and then a remark.
LoggedData samples()
{
    LoggedData d;
    for (SampleSeries &s : d.series)
        s.reserve(kSamples);
    d.remarks.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double x = i + 1;
        const double wave = std::sin(i * 0.001);
        d.series[CHANNEL_TEMPERATURE].append(QPointF(x, std::round((21.5 + 2.0 * wave) * 100.0) / 100.0));
        d.series[CHANNEL_HUMIDITY].append(QPointF(x, std::round((45.0 - 5.0 * wave) * 100.0) / 100.0));
        d.series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(x, std::round((-18.0 + wave) * 100.0) / 100.0));
        d.series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(x, std::round((4.0 + wave) * 100.0) / 100.0));
        d.remarks.append(i % 1000 == 0 ? QStringLiteral("TH1: value too low") : QString());
    }
    return d;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.txt"));
    const DataFileFormat::SettingsBlock block = settings();
    const LoggedData data = samples();
    DataFileWriter::SampleColumns columns;
    for (bool &m : columns.measured)
        m = true;
    const QString names[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};
    const QDateTime now(QDate(2020, 1, 2), QTime(0, 0));

    std::vector<double> saveTimes, loadTimes;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const bool saved = DataFileWriter::saveAtomically(path, [&](QIODevice &out) {
            return DataFileWriter::writeDataFile(out, block, QLatin1Char('\t'), data, columns);
        });
        saveTimes.push_back(timer.nsecsElapsed() / 1e9);
        if (!saved) {
            std::fprintf(stderr, "saving failed\n");
            return 2;
        }

        timer.restart();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "opening failed\n");
            return 2;
        }
        const DataFileReader::Result r =
            DataFileReader::read(file, QLatin1Char('\t'), DataFileReader::Mode::Data, now, names);
        loadTimes.push_back(timer.nsecsElapsed() / 1e9);
        if (!r.accepted() || r.data.count() != kSamples) {
            std::fprintf(stderr, "loading failed: %s\n", qPrintable(r.errorCore));
            return 2;
        }
    }

    const double save = median(saveTimes);
    const double load = median(loadTimes);
    const double ratio = load / save;
    const bool ok = save <= kTargetSeconds && load <= kTargetSeconds && ratio <= kTargetRatio;
    std::printf("data file of %d samples in 4 channels: %.1f MB\n", kSamples,
                QFileInfo(path).size() / 1e6);
    std::printf("save: %.3f s (median of %d, target <= %.0f s)\n", save, kRuns, kTargetSeconds);
    std::printf("load: %.3f s (median of %d, target <= %.0f s)\n", load, kRuns, kTargetSeconds);
    std::printf("load/save: %.2f (target <= %.0f)\n", ratio, kTargetRatio);
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
