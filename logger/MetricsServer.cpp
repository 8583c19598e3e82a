#include "MetricsServer.h"

#include "MetricsExposition.h"

#include <QRegularExpression>

#include <microhttpd.h>

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace MetricsServer {

bool parseListenAddress(const QString &text, ListenAddress *address, QString *problem)
{
    static const QRegularExpression form(QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([^:\\[\\]]+)):(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *problem = QStringLiteral("\"%1\" is not HOST:PORT (for example 127.0.0.1:9101 or [::1]:9101)").arg(text);
        return false;
    }
    const uint port = match.captured(3).toUInt();
    if (port > 65535) {
        *problem = QStringLiteral("port %1 is not between 0 and 65535").arg(match.captured(3));
        return false;
    }
    address->host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    address->port = static_cast<quint16>(port);
    return true;
}

} // namespace MetricsServer

namespace {

MHD_Result queue(MHD_Connection *connection, unsigned status, const QByteArray &body, const char *type)
{
    MHD_Response *response = MHD_create_response_from_buffer(static_cast<size_t>(body.size()),
                                                              const_cast<char *>(body.constData()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

} // namespace

MetricsHttpServer::MetricsHttpServer(Render render) : m_render(std::move(render)) {}

MetricsHttpServer::~MetricsHttpServer()
{
    stop();
}

namespace {

MHD_Result answer(void *self, MHD_Connection *connection, const char *url, const char *method, const char *,
                  const char *, size_t *uploadSize, void **state)
{
    // The first call for a request only announces it; a body, if any, is not read.
    static int announced;
    if (*state != &announced) {
        *state = &announced;
        return MHD_YES;
    }
    *uploadSize = 0;
    const char *text = "text/plain; charset=utf-8";
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD are served.\n", text);
    if (std::strcmp(url, "/metrics") != 0)
        return queue(connection, MHD_HTTP_NOT_FOUND, "Not found. The metrics are at /metrics.\n", text);
    const MetricsHttpServer &server = *static_cast<MetricsHttpServer *>(self);
    return queue(connection, MHD_HTTP_OK, server.metricsText(), MetricsExposition::CONTENT_TYPE);
}

} // namespace

bool MetricsHttpServer::start(const MetricsServer::ListenAddress &address, QString *problem)
{
    stop();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = address.host.toUtf8();
    const QByteArray port = QByteArray::number(address.port);
    const int resolved = getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        *problem = QStringLiteral("cannot resolve %1: %2").arg(address.host, QString::fromLocal8Bit(gai_strerror(resolved)));
        return false;
    }
    // The first address the name resolves to; for "localhost" the resolver's order.
    const bool v6 = found->ai_family == AF_INET6;
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | (v6 ? static_cast<unsigned>(MHD_USE_IPv6) : 0u);
    m_daemon = MHD_start_daemon(flags, address.port, nullptr, nullptr,
                                &answer, this,
                                MHD_OPTION_SOCK_ADDR, found->ai_addr,
                                MHD_OPTION_CONNECTION_TIMEOUT, 10u,
                                MHD_OPTION_CONNECTION_LIMIT, 16u,
                                MHD_OPTION_END);
    const int error = errno;
    freeaddrinfo(found);
    if (m_daemon == nullptr) {
        *problem = QStringLiteral("cannot listen on %1:%2: %3")
                       .arg(address.host, QString::number(address.port), QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    return true;
}

quint16 MetricsHttpServer::port() const
{
    if (m_daemon == nullptr)
        return 0;
    const MHD_DaemonInfo *info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info != nullptr ? info->port : 0;
}

void MetricsHttpServer::stop()
{
    if (m_daemon != nullptr) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
}
