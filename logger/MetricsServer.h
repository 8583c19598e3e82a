#pragma once

// The logger's HTTP endpoint: GET /metrics answers the Prometheus text that the render
// function returns. Anything else is refused with the usual status (404 for another
// path, 405 for another method). HTTP itself is libmicrohttpd's, which serves on a
// thread of its own: the render function is called there, so it must be safe to call
// from another thread.
//
// The server binds only where it is told: one address and port.

#include <QByteArray>
#include <QString>

#include <functional>

struct MHD_Daemon;

namespace MetricsServer {

// Where to listen: "HOST:PORT" with an IPv4 address, a name ("localhost") or an IPv6
// address in brackets ("[::1]:9101"); PORT 0…65535 (0: any free port). False, with a
// message for people, for anything else.
struct ListenAddress {
    QString host;
    quint16 port = 0;
};
bool parseListenAddress(const QString &text, ListenAddress *address, QString *problem);

} // namespace MetricsServer

class MetricsHttpServer {
public:
    using Render = std::function<QByteArray()>;

    explicit MetricsHttpServer(Render render);
    ~MetricsHttpServer();
    MetricsHttpServer(const MetricsHttpServer &) = delete;
    MetricsHttpServer &operator=(const MetricsHttpServer &) = delete;

    // Binds and starts serving; false, with a message for people, when the host does not
    // resolve or the address cannot be bound.
    bool start(const MetricsServer::ListenAddress &address, QString *problem);
    // The port bound (the one chosen when 0 was asked for); 0 when not serving.
    quint16 port() const;
    void stop();

    // What /metrics answers now.
    QByteArray metricsText() const { return m_render(); }

private:
    Render m_render;
    MHD_Daemon *m_daemon = nullptr;
};
