// A stand-in for "velmora-logger --metrics HOST:PORT" in the scrape tests: it serves one
// fixed probe state through the logger's own exposition and HTTP endpoint until SIGTERM
// or SIGINT, then exits with 0. Its values are in metrics_fixture.expect, as
// Prometheus should report them.
//
//   metrics_fixture_server --metrics HOST:PORT
//
// Exit status 1 for a bad command line, 3 when the address cannot be bound.
#include "MetricsExposition.h"
#include "MetricsServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <pthread.h>

namespace MetricsFixture {

MetricsExposition::ProbeMetrics fixedProbe()
{
    MetricsExposition::ProbeMetrics probe;
    probe.serialNumber = QStringLiteral("FX0042");
    probe.deviceType = QStringLiteral("HQX01B");
    probe.firmware = QStringLiteral("2.07");
    probe.driver = QStringLiteral("1.4.0.1");
    probe.backend = QStringLiteral("Scrape fixture");
    probe.connected = true;
    probe.temperatures[MetricsExposition::Internal] = {true, true, 21.25};
    probe.temperatures[MetricsExposition::External1] = {true, true, -3.5};
    probe.temperatures[MetricsExposition::External2] = {true, false, 0}; // measured, no value yet
    probe.humidity = {true, true, 45.5};
    probe.readings = 1234;
    probe.readErrors = 7;
    probe.samplesLogged = 300;
    return probe;
}

int usage(const char *problem)
{
    std::fprintf(stderr, "metrics_fixture_server: %s\nUsage: metrics_fixture_server --metrics HOST:PORT\n", problem);
    return 1;
}

} // namespace MetricsFixture

int main(int argc, char **argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--metrics") != 0)
        return MetricsFixture::usage("one option, --metrics HOST:PORT, is expected");
    MetricsServer::ListenAddress address;
    QString problem;
    if (!MetricsServer::parseListenAddress(QString::fromLocal8Bit(argv[2]), &address, &problem))
        return MetricsFixture::usage(qPrintable(QStringLiteral("--metrics: ") + problem));

    // The signals wait for sigwait below; blocked before the server's thread starts, so
    // that they reach no other thread.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    const QByteArray text = MetricsExposition::render(MetricsFixture::fixedProbe());
    MetricsHttpServer server([text] { return text; });
    if (!server.start(address, &problem)) {
        std::fprintf(stderr, "metrics_fixture_server: %s\n", qPrintable(problem));
        return 3;
    }
    const QString host = address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address.host) : address.host;
    std::fprintf(stderr, "metrics_fixture_server: serving http://%s:%u/metrics\n", qPrintable(host), server.port());
    int received = 0;
    sigwait(&ending, &received);
    server.stop();
    return 0;
}
