#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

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

    static HttpRoute ok(const QByteArray& body);
    static HttpRoute redirect(const QByteArray& location, int status = 302);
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

private:
    void onNewConnection();
    void serve(class QTcpSocket* socket, const HttpRoute& route);

    QTcpServer server;
    QHash<QByteArray, HttpRoute> routes;
    QList<HttpRequestRecord> recorded;
};
