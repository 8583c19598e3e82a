// Cost of one logged-sample tick of the graphs and the value table, of a full redraw
// and the resident memory per logged sample, for 10^3 … 10^6 samples in all four
// channels; the same tick through a path that copies every series into its curves,
// draws every sample and keeps one item per table cell, measured in the same run.
//
// Without arguments the program runs every case in a child process of its own (so that
// the memory of one case does not hide in the next) and prints the figures and ratios.
// A child: graph_bench --case window|copy N
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "app/Clock.h"
#include "channels/SetupPanel.h"
#include "device/InstanceCheck.h"
#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"
#include "measurement/ChannelStatistics.h"
#include "views/QwtTimeScaleDraw.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_renderer.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QSize kRenderSize(1280, 800);
const SENSOR_CHANNEL kChannels[] = {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1,
                                    CHANNEL_EXT_TEMPERATURE_2};

double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) : 0.0;
}

// A day-long wave with noise, to two decimals as logged; a spike now and then.
double sampleValue(SENSOR_CHANNEL ch, int i)
{
    const double base[] = {0, 21.0, 45.0, 15.0, 30.0};
    double v = base[ch] + 3.0 * std::sin(i / 13750.0 + ch) + 0.3 * std::sin(i * 0.7 + ch * 1.3);
    if (i % 9973 == 0)
        v += 5.0;
    return std::round(v * 100.0) / 100.0;
}

void appendSample(LoggedData &data, int i)
{
    for (SENSOR_CHANNEL ch : kChannels)
        data.series[ch].append(QPointF(i, sampleValue(ch, i)));
    data.remarks.append(i % 5000 == 0 ? QStringLiteral("TH2: value too low") : QString());
}

// Both plots into one 1280 × 800 picture, as they share the graph tab.
void renderPlots(QwtPlot *temperature, QwtPlot *humidity, QImage &image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    QwtPlotRenderer renderer;
    const double h = kRenderSize.height() / 2.0;
    renderer.render(temperature, &painter, QRectF(0, 0, kRenderSize.width(), h));
    renderer.render(humidity, &painter, QRectF(0, h, kRenderSize.width(), h));
}

// Mean milliseconds of f over at least 3 runs and about 1 s.
double meanMs(const std::function<void()> &f)
{
    QElapsedTimer total;
    total.start();
    int runs = 0;
    qint64 ns = 0;
    while (runs < 3 || (total.elapsed() < 1000 && runs < 200)) {
        QElapsedTimer t;
        t.start();
        f();
        ns += t.nsecsElapsed();
        ++runs;
    }
    return ns / 1e6 / runs;
}

struct Figures {
    double tickMs = 0, fullMs = 0, bytesPerSample = 0, tableTickMs = 0;
    bool shown = true;
};

// Mean milliseconds per call of tick with the event loop running in between, as the
// acquisition timer drives it: each call is a timer event, and whatever it leaves for
// the loop (item layout, repaints) is done before the next one. At least 3 calls and
// about 1 s.
double meanLoopMs(const std::function<void()> &tick)
{
    QEventLoop loop;
    QTimer timer;
    QElapsedTimer total;
    int runs = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (runs >= 3 && (total.elapsed() >= 1000 || runs >= 200)) {
            timer.stop();
            loop.quit();
            return;
        }
        tick();
        ++runs;
    });
    total.start();
    timer.start(0);
    loop.exec();
    // What the last call left for the loop is part of its cost.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return total.nsecsElapsed() / 1e6 / runs;
}

// The program's own path: the main window's tick after a sample was logged.
Figures runWindow(int n)
{
    SimProbeFixture probes{QList<SimProbeBuilder>{}};
    ScriptedPrompt prompt;
    auto window = std::make_unique<VelmoraGUI>();
    VelmoraGUITestAccess access(*window);
    window->acquisitionTimer()->stop();
    for (SENSOR_CHANNEL ch : kChannels) {
        window->setupPanel()->setMeasuredChecked(ch, true);
        window->setupPanel()->setDisplayedChecked(ch, true);
        access.measurementSettings().measuredAtStart[ch] = true;
        access.measurementSettings().channelInData[ch] = true;
    }
    window->setSensDisplayedChecked_1(true);
    window->setSensDisplayedChecked_2(true);
    window->setSensDisplayedChecked_3(true);
    window->setSensDisplayedChecked_4(true);
    access.collectMeasChanActive();
    // Logging, as far as the results box, graphs and table go: each tick shows its sample.
    window->form().StartStopButton->setChecked(true);
    access.session().state() = AcquisitionSession::State::Logging;
    window->form().DisplayArea->setCurrentIndex(2);
    window->resize(kRenderSize);
    QImage image(kRenderSize, QImage::Format_ARGB32);
    renderPlots(access.graphs().temperaturePlot(), access.graphs().humidityPlot(), image);

    const double before = residentBytes();
    for (int i = 0; i < n; ++i) {
        for (SENSOR_CHANNEL ch : kChannels)
            access.session().loggedSeries(ch).append(QPointF(i, sampleValue(ch, i)));
        access.session().loggedRemarks().append(i % 5000 == 0 ? QStringLiteral("TH2: value too low") : QString());
    }

    Figures f;
    // Full redraw, as after a unit change: the table and the curves take in every sample.
    auto fullRedraw = [&] {
        access.resetValueTable();
        // The samples rewritten in place (a new data generation), as a unit change does.
        access.session().dataRewritten();
        window->displayDataLog();
        renderPlots(access.graphs().temperaturePlot(), access.graphs().humidityPlot(), image);
    };
    f.fullMs = meanMs(fullRedraw);

    int next = n;
    auto tick = [&] {
        for (SENSOR_CHANNEL ch : kChannels)
            access.session().loggedSeries(ch).append(QPointF(next, sampleValue(ch, next)));
        access.session().loggedRemarks().append(QString());
        ++next;
        window->displayDataLog();
        renderPlots(access.graphs().temperaturePlot(), access.graphs().humidityPlot(), image);
    };
    f.tickMs = meanMs(tick);
    // The table as the user sees it: shown, so that the view has laid out its rows.
    window->show();
    window->form().DisplayArea->setCurrentIndex(1);
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents();
    // The same tick while the user looks at the table: the event loop lays out and
    // paints the view between ticks.
    f.tableTickMs = meanLoopMs([&] {
        for (SENSOR_CHANNEL ch : kChannels)
            access.session().loggedSeries(ch).append(QPointF(next, sampleValue(ch, next)));
        access.session().loggedRemarks().append(QString());
        ++next;
        window->displayDataLog();
    });
    f.bytesPerSample = (residentBytes() - before) / next;
    // Ticks that did not reach the table and the results box measured nothing.
    if (access.valueTable()->model()->rowCount() != next
        || window->form().numberOfValuesValue->text() != QString::number(next)) {
        std::fprintf(stderr, "the ticks were not shown: table rows %d, number of values %s, samples %d\n",
                     access.valueTable()->model()->rowCount(), qPrintable(window->form().numberOfValuesValue->text()),
                     next);
        f.shown = false;
    }
    return f;
}

// The path that copies every series into its curves, draws every sample and keeps one
// item per table cell.
Figures runCopyAll(int n)
{
    LoggedData data;
    LoggedStatistics statistics;
    QwtPlot temperature, humidity;
    QwtPlotCurve *curves[CHANNEL_TABLE_SIZE] = {};
    const QColor colours[] = {QColor(), Qt::blue, Qt::black, Qt::darkGreen, Qt::red};
    for (SENSOR_CHANNEL ch : kChannels) {
        QwtPlot *plot = ch == CHANNEL_HUMIDITY ? &humidity : &temperature;
        curves[ch] = new QwtPlotCurve;
        curves[ch]->setPen(QPen(colours[ch], 2));
        curves[ch]->attach(plot);
    }
    for (QwtPlot *plot : {&temperature, &humidity}) {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new QwtTimeScaleDraw(QStringLiteral("ssssss")));
        (new QwtPlotGrid)->attach(plot);
    }
    temperature.insertLegend(new QwtLegend, QwtPlot::TopLegend);
    QStandardItemModel model(0, 6);
    QTreeView view;
    view.setModel(&model);
    view.resize(kRenderSize);
    QImage image(kRenderSize, QImage::Format_ARGB32);
    renderPlots(&temperature, &humidity, image);

    auto addRows = [&](int from) {
        for (int i = from; i < data.count(); ++i) {
            QList<QStandardItem *> row;
            row << new QStandardItem(QString::number(data.series[CHANNEL_TEMPERATURE][i].x(), 'f', 0));
            for (SENSOR_CHANNEL ch : kChannels)
                row << new QStandardItem(QString::number(data.series[ch][i].y(), 'f', 2));
            row << new QStandardItem(data.remarks[i]);
            model.appendRow(row);
        }
    };
    auto copyAndReplot = [&] {
        for (SENSOR_CHANNEL ch : kChannels)
            curves[ch]->setSamples(QVector<QPointF>(data.series[ch]));
        temperature.replot();
        humidity.replot();
    };

    const double before = residentBytes();
    for (int i = 0; i < n; ++i)
        appendSample(data, i);

    Figures f;
    f.fullMs = meanMs([&] {
        model.removeRows(0, model.rowCount());
        addRows(0);
        statistics.restart(data.series);
        statistics.extend(data.series, data.count());
        copyAndReplot();
        renderPlots(&temperature, &humidity, image);
    });
    f.tickMs = meanMs([&] {
        appendSample(data, data.count());
        statistics.extend(data.series, data.count());
        addRows(model.rowCount());
        copyAndReplot();
        renderPlots(&temperature, &humidity, image);
    });
    view.show();
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents();
    f.bytesPerSample = (residentBytes() - before) / data.count();
    return f;
}

int runCase(const QString &kind, int n)
{
    const Figures f = kind == QLatin1String("copy") ? runCopyAll(n) : runWindow(n);
    if (!f.shown)
        return 1;
    std::printf("%s %d %.3f %.3f %.1f %.3f\n", qPrintable(kind), n, f.tickMs, f.fullMs, f.bytesPerSample,
                f.tableTickMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolateTestEnvironment(settingsDir.path());
    QApplication app(argc, argv);
    InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);
    ManualClock clock;
    Clock::setInstance(&clock);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--case")) {
        const int result = runCase(args[2], args[3].toInt());
        Clock::setInstance(nullptr);
        return result;
    }

    const int sizes[] = {1000, 10000, 100000, 1000000};
    std::printf("Graph and table, one logged-sample tick (append, statistics, graph update, render of\n"
                "both plots at %dx%d, table update), full redraw and resident memory per sample;\n"
                "table: the tick with the window on its \"Table\" tab, the event loop laying out and\n"
                "painting the view between ticks:\n\n",
                kRenderSize.width(), kRenderSize.height());
    std::printf("%9s | %10s %10s %8s %10s | %10s %10s %8s | %7s %7s\n", "samples", "tick ms", "full ms", "B/sample",
                "table ms", "copy tick", "copy full", "B/sample", "tick x", "full x");
    bool targetsMet = true;
    for (int n : sizes) {
        Figures fig[2];
        const char *const kinds[] = {"window", "copy"};
        for (int k = 0; k < 2; ++k) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--case"), QString::fromLatin1(kinds[k]), QString::number(n)});
            child.waitForFinished(-1);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (fields.size() != 6) {
                std::fprintf(stderr, "case %s %d failed: %s\n", kinds[k], n, child.readAllStandardError().constData());
                return 1;
            }
            fig[k] = {fields[2].toDouble(), fields[3].toDouble(), fields[4].toDouble(), fields[5].toDouble()};
        }
        std::printf("%9d | %10.2f %10.2f %8.1f %10.2f | %10.2f %10.2f %8.1f | %7.1f %7.1f\n", n, fig[0].tickMs,
                    fig[0].fullMs, fig[0].bytesPerSample, fig[0].tableTickMs, fig[1].tickMs, fig[1].fullMs, fig[1].bytesPerSample,
                    fig[1].tickMs / fig[0].tickMs, fig[1].fullMs / fig[0].fullMs);
        std::fflush(stdout);
        if (n == 1000000) {
            std::printf("\nTargets at 10^6: tick %.2f ms (<= 16): %s; tick with the table shown %.2f ms (<= 16): %s;\n"
                        "%.1fx faster than copy-all (>= 10): %s; %.1f bytes per sample (<= 200): %s\n",
                        fig[0].tickMs, fig[0].tickMs <= 16 ? "met" : "MISSED", fig[0].tableTickMs,
                        fig[0].tableTickMs <= 16 ? "met" : "MISSED", fig[1].tickMs / fig[0].tickMs,
                        fig[1].tickMs / fig[0].tickMs >= 10 ? "met" : "MISSED", fig[0].bytesPerSample,
                        fig[0].bytesPerSample <= 200 ? "met" : "MISSED");
            targetsMet = fig[0].tickMs <= 16 && fig[0].tableTickMs <= 16 && fig[1].tickMs / fig[0].tickMs >= 10
                         && fig[0].bytesPerSample <= 200;
        }
    }
    Clock::setInstance(nullptr);
    return targetsMet ? 0 : 2;
}
