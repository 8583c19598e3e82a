// The metrics endpoint over real HTTP on the loopback interface.
#include "MetricsServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Answer {
    int status = 0; // 0: no HTTP answer at all
    QByteArray body;
    QByteArray contentType;
    QByteArray allow;
};

Answer request(const QByteArray &verb, const QString &url)
{
    QNetworkAccessManager network;
    QNetworkRequest req{QUrl(url)};
    // A custom HEAD would wait for a body that never comes.
    QNetworkReply *reply = verb == "HEAD" ? network.head(req) : network.sendCustomRequest(req, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.allow = reply->rawHeader("Allow");
    reply->deleteLater();
    return answer;
}

MetricsServer::ListenAddress loopback(quint16 port = 0)
{
    return {QStringLiteral("127.0.0.1"), port};
}

} // namespace

TEST(MetricsListenAddress, HostAndPortOrAClearProblem)
{
    const struct {
        const char *text;
        bool ok;
        const char *host;
        quint16 port;
    } cases[] = {
        {"127.0.0.1:9101", true, "127.0.0.1", 9101}, {"localhost:9101", true, "localhost", 9101},
        {"[::1]:9101", true, "::1", 9101},           {"0.0.0.0:0", true, "0.0.0.0", 0},
        {"host.example:65535", true, "host.example", 65535},
        {"127.0.0.1:65536", false, "", 0},           {"127.0.0.1", false, "", 0},
        {":9101", false, "", 0},                     {"127.0.0.1:", false, "", 0},
        {"::1:9101", false, "", 0},                  {"[::1]", false, "", 0},
        {"127.0.0.1:91a", false, "", 0},             {"", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},              {"127.0.0.1:123456", false, "", 0},
    };
    for (const auto &c : cases) {
        MetricsServer::ListenAddress address;
        QString problem;
        EXPECT_EQ(MetricsServer::parseListenAddress(QString::fromLatin1(c.text), &address, &problem), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address.host, QString::fromLatin1(c.host)) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        } else {
            EXPECT_FALSE(problem.isEmpty()) << c.text;
        }
    }
}

TEST(MetricsHttp, ServesTheRenderedTextAtMetricsAndRefusesTheRest)
{
    std::atomic<int> renders{0};
    MetricsHttpServer server([&] {
        ++renders;
        return QByteArray("velmora_probe_connected{probe=\"SIM0001\"} 1\n");
    });
    QString problem;
    ASSERT_TRUE(server.start(loopback(), &problem)) << problem.toStdString();
    ASSERT_NE(server.port(), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    const Answer metrics = request("GET", base + "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.body, "velmora_probe_connected{probe=\"SIM0001\"} 1\n");
    EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(renders.load(), 1);

    EXPECT_EQ(request("HEAD", base + "/metrics").status, 200);
    const struct {
        const char *verb;
        const char *path;
        int status;
    } refused[] = {{"GET", "/", 404}, {"GET", "/metrics/", 404}, {"GET", "/metricsx", 404},
                   {"POST", "/metrics", 405}, {"DELETE", "/metrics", 405}};
    for (const auto &r : refused) {
        const Answer answer = request(r.verb, base + r.path);
        EXPECT_EQ(answer.status, r.status) << r.verb << ' ' << r.path;
        if (r.status == 405) {
            EXPECT_EQ(answer.allow, "GET, HEAD");
        }
    }
    EXPECT_EQ(renders.load(), 2) << "only GET and HEAD of /metrics render";

    server.stop();
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(request("GET", base + "/metrics").status, 0) << "nothing answers after stop";
}

TEST(MetricsHttp, BindsOnlyWhereItIsTold)
{
    MetricsHttpServer server([] { return QByteArray("x 1\n"); });
    QString problem;
    ASSERT_TRUE(server.start(loopback(), &problem)) << problem.toStdString();
    // 127.0.0.2 reaches this machine too, but not a socket bound to 127.0.0.1.
    EXPECT_EQ(request("GET", QStringLiteral("http://127.0.0.2:%1/metrics").arg(server.port())).status, 0);
    EXPECT_EQ(request("GET", QStringLiteral("http://127.0.0.1:%1/metrics").arg(server.port())).status, 200);
}

TEST(MetricsHttp, AnAddressInUseOrUnknownIsAProblemNotACrash)
{
    MetricsHttpServer first([] { return QByteArray("x 1\n"); });
    QString problem;
    ASSERT_TRUE(first.start(loopback(), &problem)) << problem.toStdString();

    MetricsHttpServer second([] { return QByteArray("y 1\n"); });
    EXPECT_FALSE(second.start(loopback(first.port()), &problem));
    EXPECT_TRUE(problem.startsWith("cannot listen on 127.0.0.1:")) << problem.toStdString();
    EXPECT_EQ(second.port(), 0);

    EXPECT_FALSE(second.start({QStringLiteral("no-such-host.invalid"), 0}, &problem));
    EXPECT_TRUE(problem.startsWith("cannot resolve no-such-host.invalid")) << problem.toStdString();
    // The first one serves on.
    EXPECT_EQ(request("GET", QStringLiteral("http://127.0.0.1:%1/metrics").arg(first.port())).body, "x 1\n");
}
