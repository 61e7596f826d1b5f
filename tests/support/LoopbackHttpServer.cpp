/*
 * Serves scripted HTTP replies on loopback for tests. onNewConnection buffers each socket's bytes
 * until the header end, records the method and path, and picks the route set by setRoute or a 404
 * "not found". serve then writes the status line and headers and hands the body to a sender object
 * parented to the socket. ChunkSender writes the route's chunks on timers, and PatternSender
 * writes made-up bytes as the socket drains. Both add to a per-path counter shared with the
 * server, so bodyBytesSent keeps counting across requests after their sockets are gone.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Sends a body piece by piece and then closes; dies with its socket.
class ChunkSender : public QObject {
public:
    // Parented to the socket, so it is deleted when the socket's deleteLater runs on disconnect;
    // its timers are bound to this, so they stop then too.
    ChunkSender(QTcpSocket* socket, const QList<QByteArray>& chunks, int delayMs, std::shared_ptr<qint64> sent)
        : QObject(socket)
        , socket(socket)
        , chunks(chunks)
        , delayMs(delayMs)
        , sent(std::move(sent))
    {
    }

    // Takes one chunk per call. The counter counts bytes handed to write, not bytes the peer
    // received. With no chunks at all, as for a redirect route, it disconnects at once.
    void next()
    {
        if (chunks.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        const QByteArray chunk = chunks.takeFirst();
        socket->write(chunk);
        *sent += chunk.size();
        socket->flush();
        // The pause falls between chunks only: after the last chunk the call comes with 0 delay,
        // so the disconnect follows at once.
        QTimer::singleShot(chunks.isEmpty() ? 0 : delayMs, this, [this] { next(); });
    }

private:
    QTcpSocket* socket;
    QList<QByteArray> chunks;
    int delayMs;
    std::shared_ptr<qint64> sent;
};

// Sends a made-up body as fast as the peer takes it, keeping at most about 1 MiB
// queued in the socket; dies with its socket.
class PatternSender : public QObject {
public:
    PatternSender(QTcpSocket* socket, qint64 bytes, std::shared_ptr<qint64> sent)
        : QObject(socket)
        , socket(socket)
        , left(bytes)
        , sent(std::move(sent))
    {
        // One 256 KiB piece with a repeating a..z pattern is reused for every write, so memory
        // stays small however large the body is.
        piece.resize(256 * 1024);
        for (int i = 0; i < piece.size(); ++i)
            piece[i] = char('a' + i % 26);
        // bytesWritten drives every later top-up; the first call comes from serve.
        connect(socket, &QTcpSocket::bytesWritten, this, &PatternSender::next);
    }

    void next()
    {
        // Tops the queue up while under 1 MiB. For a 3 MiB body, about four pieces go out (the
        // header is already queued), then it waits for bytesWritten.
        while (left > 0 && socket->bytesToWrite() < 1024 * 1024) {
            const qint64 n = std::min<qint64>(left, piece.size());
            socket->write(piece.constData(), n);
            left -= n;
            *sent += n;
        }
        // Disconnects only when nothing is left to make and the queue is empty, which the last
        // bytesWritten call sees.
        if (left == 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

private:
    QTcpSocket* socket;
    qint64 left;
    std::shared_ptr<qint64> sent;
    QByteArray piece;
};

} // namespace

HttpRoute HttpRoute::ok(const QByteArray& body)
{
    HttpRoute route;
    route.chunks = {body};
    return route;
}

HttpRoute HttpRoute::generated(qint64 bytes)
{
    HttpRoute route;
    // Without Content-Length, the client learns the end of the body only from the closed
    // connection.
    route.contentLength = false;
    route.generatedBytes = bytes;
    return route;
}

HttpRoute HttpRoute::redirect(const QByteArray& location, int status)
{
    HttpRoute route;
    route.status = status;
    // No chunks, so the body is empty and Content-Length is 0.
    route.headers = {{"Location", location}};
    return route;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system choose; port() and url() are only meaningful after this succeeds.
    return server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return server.serverPort();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    // The path is appended as given, so it needs its own leading "/".
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttpServer::setRoute(const QByteArray& path, const HttpRoute& route)
{
    // A second route for the same path replaces the first.
    routes.insert(path, route);
}

int LoopbackHttpServer::count(const QByteArray& path) const
{
    int n = 0;
    for (const HttpRequestRecord& r : recorded)
        n += r.path == path ? 1 : 0;
    return n;
}

qint64 LoopbackHttpServer::bodyBytesSent(const QByteArray& path) const
{
    const auto counter = sent.value(path);
    // Gives 0 for paths that were never requested.
    return counter ? *counter : 0;
}

void LoopbackHttpServer::onNewConnection()
{
    // Each socket gets its own buffer and answered flag, shared with its lambda so they live as
    // long as the connection.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            // After the one answer, any further input is read and dropped.
            if (*answered) {
                socket->readAll();
                return;
            }
            buffer->append(socket->readAll());
            // A first byte of 0x16 is taken as a TLS handshake, as the record's tlsHandshake flag
            // states; the socket is aborted with no reply.
            if (!buffer->isEmpty() && buffer->at(0) == 0x16) {
                recorded.append({QByteArray(), QByteArray(), true});
                *answered = true;
                socket->abort();
                return;
            }
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                // With no header end after 64 KiB, the socket is aborted and no request is
                // recorded.
                if (buffer->size() > 64 * 1024)
                    socket->abort();
                return;
            }
            // The request line is split at spaces: for "GET /a?x=1 HTTP/1.1" the path is "/a?x=1",
            // so a route must match the query too. Missing fields become empty through value().
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            HttpRequestRecord record;
            record.method = requestLine.value(0);
            record.path = requestLine.value(1);
            recorded.append(record);
            *answered = true;
            HttpRoute route;
            if (routes.contains(record.path)) {
                route = routes.value(record.path);
            } else {
                route.status = 404;
                route.chunks = {"not found"};
            }
            // One counter per path, made on the first request and kept; 404 paths get one too.
            auto& counter = sent[record.path];
            if (!counter)
                counter = std::make_shared<qint64>(0);
            serve(socket, route, counter);
        });
    }
}

void LoopbackHttpServer::serve(QTcpSocket* socket, const HttpRoute& route, const std::shared_ptr<qint64>& sentBytes)
{
    qint64 size = 0;
    for (const QByteArray& chunk : route.chunks)
        size += chunk.size();
    // The reason phrase is always "Status", whatever the code.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
    for (const auto& header : route.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (route.contentLength)
        head += "Content-Length: " + QByteArray::number(route.declaredLength >= 0 ? route.declaredLength : size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // With stall set, no sender is made, so the socket stays open and silent until the client
    // gives up.
    if (route.stall)
        return;
    // A generated body takes precedence over any chunks in the route.
    if (route.generatedBytes > 0) {
        auto* sender = new PatternSender(socket, route.generatedBytes, sentBytes);
        sender->next();
        return;
    }

    auto* sender = new ChunkSender(socket, route.chunks, route.chunkDelayMs, sentBytes);
    // The first chunk also waits chunkDelayMs.
    QTimer::singleShot(route.chunkDelayMs, sender, [sender] { sender->next(); });
}
