#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <memory>

// A scripted HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests
// that must not leave the machine. Each connection serves one request and closes.
struct HttpRoute {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> chunks; // the body, sent piece by piece
    int chunkDelayMs = 0;     // pause before each chunk
    bool contentLength = true; // false: the end of the body is the closed connection
    qint64 declaredLength = -1; // sent as Content-Length instead of the real size
    bool stall = false;         // headers only, then silence on an open connection
    qint64 generatedBytes = 0; // > 0: the body is this many pattern bytes made while sending

    static HttpRoute ok(const QByteArray& body);
    static HttpRoute redirect(const QByteArray& location, int status = 302);
    // A body of the given size made as the socket drains, so the server holds
    // little of it; no Content-Length, the closed connection ends it.
    static HttpRoute generated(qint64 bytes);
};

struct HttpRequestRecord {
    QByteArray method;
    QByteArray path;
    bool tlsHandshake = false; // the client spoke TLS to this plain server
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QString()) const;

    void setRoute(const QByteArray& path, const HttpRoute& route);
    QList<HttpRequestRecord> requests() const { return recorded; }
    int count(const QByteArray& path) const;
    // Body bytes handed to the sockets for this path, over all its requests.
    qint64 bodyBytesSent(const QByteArray& path) const;

private:
    void onNewConnection();
    void serve(class QTcpSocket* socket, const HttpRoute& route, const std::shared_ptr<qint64>& sentBytes);

    QTcpServer server;
    QHash<QByteArray, HttpRoute> routes;
    QList<HttpRequestRecord> recorded;
    QHash<QByteArray, std::shared_ptr<qint64>> sent;
};
