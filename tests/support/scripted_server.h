#pragma once

#include "engine/speed_test_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

#include <QTcpSocket>

// One request as the scripted server received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<std::pair<QByteArray, QByteArray>> headers; // names lower-cased
    qint64 bodyBytes = 0;
    QByteArray bodyStart; // the first 64 bytes of the body
    int connection = 0; // which accepted connection carried it, from 1

    QByteArray header(const QByteArray &name) const;
    QUrl url() const { return QUrl(QString::fromLatin1(target)); }
};

// The server's side of one request: the handler answers through it now or
// later (or never, to stall the client).
class Exchange {
public:
    Exchange(QTcpSocket *socket, ReceivedRequest request) : socket_(socket), request_(std::move(request)) {}

    const ReceivedRequest &request() const { return request_; }

    // A complete answer with a Content-Length.
    void respond(int status, const QByteArray &body = {}, const QList<QByteArray> &headers = {});
    // A 200 that announces a body of `length` bytes and sends only `start`
    // of it: the client waits for the rest until its own limit ends the
    // request. Stands in for a body too large to send from a test.
    void respondInPart(qint64 length, const QByteArray &start, const QList<QByteArray> &headers = {});
    // Sends `piece` every `everyMs` milliseconds for as long as the
    // connection stays open: a body or a head that never ends, or comes a
    // little at a time.
    void drip(const QByteArray &piece, int everyMs);
    // Anything at all, as bytes on the wire.
    void sendRaw(const QByteArray &bytes);
    // Closes the connection at once.
    void abort();
    bool connected() const;

private:
    QPointer<QTcpSocket> socket_;
    ReceivedRequest request_;
};

// An HTTP/1.1 server on 127.0.0.1 whose answers a test scripts. Plain TCP, or
// TLS with a certificate made by the openssl command for `tlsHost`.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    // Serves TLS with a fresh self-signed certificate for `hosts`; the PEM
    // file of that certificate can be trusted by the client under test.
    bool enableTls(const QStringList &hosts);
    // Serves TLS with a certificate for `hosts` that expired in 2020, signed
    // by a CA of its own; certificateFile() is that CA.
    bool enableExpiredTls(const QStringList &hosts);
    // Client options that trust this server and send each of `hosts`, on
    // port 443, to it.
    ClientOptions routeTo(const QStringList &hosts, ClientOptions options = {}) const;
    QString certificateFile() const { return certFile_; }

    quint16 port() const { return server_->serverPort(); }
    // http(s)://127.0.0.1:PORT + pathAndQuery
    QUrl url(const QString &pathAndQuery) const;

    // Called once per complete request (headers and body).
    std::function<void(std::shared_ptr<Exchange>)> handler;

    const QList<ReceivedRequest> &requests() const { return requests_; }
    int connections() const { return connections_; }

private:
    void listen(QTcpServer *server);
    bool serveTls();
    void accept(QTcpSocket *socket);

    QTcpServer *server_ = nullptr;
    QString dir_;
    QString certFile_;
    QString keyFile_;
    QString leafFile_;
    bool tls_ = false;
    QList<ReceivedRequest> requests_;
    int connections_ = 0;
};
