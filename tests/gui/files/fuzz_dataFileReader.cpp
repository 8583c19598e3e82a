// libFuzzer target for the data file reader, in data and in configuration mode.
//
// Input layout: byte 0 bit 0 selects configuration mode, bit 1 the ";" delimiter; the
// rest is the file. Whatever the file, the reader answers with an accepted result or
// with an error core; an accepted result keeps the invariants checked below, and what
// the writer makes of it reads back to the same bytes. Broken invariants abort.
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"

#include <QBuffer>

#include <stdint.h>

#define CHECK(condition)                                                                                   \
    do {                                                                                                   \
        if (!(condition))                                                                                  \
            __builtin_trap();                                                                              \
    } while (0)

namespace {

const QDateTime kNow(QDate(2018, 3, 7), QTime(14, 5, 9));
const QString kNames[2] = {QStringLiteral("TH1"), QStringLiteral("TH2")};

DataFileReader::Result readBytes(const QByteArray &bytes, QChar delimiter, DataFileReader::Mode mode)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return DataFileReader::read(buffer, delimiter, mode, kNow, kNames);
}

QByteArray writeBytes(const DataFileReader::Result &r, QChar delimiter, DataFileReader::Mode mode)
{
    const DataFileFormat::SettingsBlock block = r.settings.toBlock();
    if (mode == DataFileReader::Mode::Configuration)
        return DataFileWriter::settingsBlock(block, delimiter);
    DataFileWriter::SampleColumns columns;
    columns.temperatureUnit = block.temperatureUnit;
    columns.extName[0] = block.extName[0];
    columns.extName[1] = block.extName[1];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        columns.measured[ch] = true;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CHECK(DataFileWriter::writeDataFile(out, block, delimiter, r.data, columns));
    return out.data();
}

void checkAccepted(const DataFileReader::Result &r, DataFileReader::Mode mode)
{
    QString error;
    CHECK(r.errorCore.isEmpty());
    CHECK(DataFileReader::checkSettingsReadIn(r.settings, &error));
    if (mode == DataFileReader::Mode::Configuration) {
        CHECK(r.data.isEmpty());
        return;
    }
    const int n = r.data.count();
    CHECK(n >= 1);
    CHECK(r.data.remarks.size() == n);
    const double interval = r.settings.measurementInterval;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SampleSeries &s = r.data.series[ch];
        CHECK(s.size() == n);
        for (int i = 0; i < n; ++i) {
            CHECK(s[i].x() == r.data.series[CHANNEL_TEMPERATURE][i].x());
            CHECK(i == 0 ? (s[i].x() == 0.0 || s[i].x() == interval) : s[i].x() == s[i - 1].x() + interval);
            const double y = s[i].y();
            const bool marker = y == ABSOLUTE_ZERO_CELSIUS;
            CHECK(marker || (ch == CHANNEL_HUMIDITY ? (y >= 0.0 && y <= 100.0) : (y >= -273.15 && y <= 999.0)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const DataFileReader::Mode mode =
        data[0] & 1 ? DataFileReader::Mode::Configuration : DataFileReader::Mode::Data;
    const QChar delimiter = data[0] & 2 ? QLatin1Char(';') : QLatin1Char('\t');
    const QByteArray file(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));

    const DataFileReader::Result r = readBytes(file, delimiter, mode);
    CHECK(r.status != DataFileReader::Result::OutOfMemory);
    if (!r.accepted()) {
        CHECK(!r.errorCore.isEmpty());
        CHECK(!DataFileReader::errorText(r.errorCore).isEmpty());
        return 0;
    }
    checkAccepted(r, mode);

    // Written once, the file is in the writer's form: read and written again it stays.
    const QByteArray first = writeBytes(r, delimiter, mode);
    const DataFileReader::Result again = readBytes(first, delimiter, mode);
    if (again.accepted()) {
        checkAccepted(again, mode);
        CHECK(writeBytes(again, delimiter, mode) == first);
    }
    return 0;
}
