/*
 * Serves HTTP or HTTPS on a free local port and lets a test's handler decide what goes back on the
 * wire. Each connection has its own parser, which collects bytes until a request is complete, logs
 * it, and passes it to the handler with an exchange for writing the answer. The server starts in
 * plain HTTP; enabling TLS makes certificates with the openssl tool and replaces the listener, so
 * do that before taking URLs or routes from it.
 */
#include "support/scripted_server.h"

#include <QTimer>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

struct Parser {
    QByteArray buffer;
    bool inBody = false;
    qint64 remaining = 0;
    ReceivedRequest current;
};

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // Stored names are lower case already, so only the name asked for is converted. The first
        // match wins, and a missing header gives an empty value.
        if (key == name.toLower()) {
            return value;
        }
    }
    return {};
}

void Exchange::respond(int status, const QByteArray &body, const QList<QByteArray> &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    for (const QByteArray &header : headers) {
        out += header + "\r\n";
    }
    if (status != 204 && status != 304) {
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    out += "\r\n";
    out += body;
    sendRaw(out);
}

// Announces the full length but sends only the start, cut if it is longer. With a length of 100
// and 10 bytes of start, the client goes on waiting for 90 more, which drip or sendRaw can supply.
void Exchange::respondInPart(qint64 length, const QByteArray &start, const QList<QByteArray> &headers)
{
    QByteArray out = "HTTP/1.1 200 OK\r\n";
    for (const QByteArray &header : headers) {
        out += header + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    out += start.left(length);
    sendRaw(out);
}

void Exchange::drip(const QByteArray &piece, int everyMs)
{
    if (!socket_) {
        return;
    }
    // Owned by the socket, so it goes with the connection.
    auto *timer = new QTimer(socket_);
    QObject::connect(timer, &QTimer::timeout, timer, [socket = socket_, piece] {
        if (socket) {
            socket->write(piece);
        }
    });
    timer->start(everyMs);
}

void Exchange::sendRaw(const QByteArray &bytes)
{
    if (socket_) {
        socket_->write(bytes);
    }
}

void Exchange::abort()
{
    if (socket_) {
        socket_->abort();
    }
}

bool Exchange::connected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent)
{
    listen(new QTcpServer(this));
}

void ScriptedServer::listen(QTcpServer *server)
{
    // The old listener goes away with its port and the sockets it owns, so earlier URLs may no
    // longer reach this server.
    delete server_;
    server_ = server;
    // For TLS this signal comes once a socket has joined the pending queue after its handshake,
    // whereas newConnection can come before there is a socket to take.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            accept(socket);
        }
    });
    server_->listen(QHostAddress::LocalHost, 0);
}

ScriptedServer::~ScriptedServer()
{
    if (!dir_.isEmpty()) {
        QDir(dir_).removeRecursively();
    }
}

bool ScriptedServer::enableTls(const QStringList &hosts)
{
    QStringList names;
    for (const QString &host : hosts) {
        names.append("DNS:" + host);
    }
    QTemporaryDir dir;
    // The files must outlast this local object, since clients read the certificate later; the
    // server's destructor removes the directory.
    dir.setAutoRemove(false);
    dir_ = dir.path();
    certFile_ = dir_ + "/cert.pem";
    keyFile_ = dir_ + "/key.pem";
    // The certificate is self-signed and marked as a CA, so the one file is both what the server
    // presents and what clients are given to trust. The key is left unencrypted because serveTls
    // loads it without a passphrase.
    const int rc = QProcess::execute(
        "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    keyFile_, "-out", certFile_, "-days", "2", "-subj", "/CN=" + hosts.value(0), "-addext",
                    "subjectAltName=" + names.join(','), "-addext", "basicConstraints=critical,CA:TRUE"});
    if (rc != 0) {
        return false;
    }
    return serveTls();
}

// Makes a CA that is valid now and has it sign a server certificate whose end date has passed.
// Clients trust the CA through certFile_, so expiry is what is left for them to reject. The
// signing goes through "openssl ca", which accepts explicit dates but needs a config, an index and
// a serial file.
bool ScriptedServer::enableExpiredTls(const QStringList &hosts)
{
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    dir_ = dir.path();
    QStringList names;
    for (const QString &host : hosts) {
        names.append("DNS:" + host);
    }
    QFile config(dir_ + "/ca.cnf");
    QFile index(dir_ + "/index.txt");
    QFile serial(dir_ + "/serial");
    if (!config.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly) ||
        !serial.open(QIODevice::WriteOnly)) {
        return false;
    }
    // copy_extensions carries the host names from the signing request into the certificate;
    // without it the names would be lost and a host name mismatch would blur the expiry case.
    config.write("[ca]\ndefault_ca = d\n[d]\ndatabase = " + (dir_ + "/index.txt").toLocal8Bit() +
                 "\nnew_certs_dir = " + dir_.toLocal8Bit() + "\nserial = " + (dir_ + "/serial").toLocal8Bit() +
                 "\npolicy = p\ncopy_extensions = copy\ndefault_md = sha256\n[p]\ncommonName = supplied\n");
    serial.write("01\n");
    // Closing flushes the contents, and the empty index must exist before openssl reads it.
    config.close();
    index.close();
    serial.close();
    const QString caKey = dir_ + "/ca.key";
    certFile_ = dir_ + "/ca.pem";
    keyFile_ = dir_ + "/key.pem";
    const QString csr = dir_ + "/leaf.csr";
    leafFile_ = dir_ + "/leaf.pem";
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    if (QProcess::execute("openssl", QStringList{"req", "-x509"} + ec +
                                         QStringList{"-keyout", caKey, "-out", certFile_, "-days", "2", "-subj",
                                                     "/CN=expired test CA", "-addext",
                                                     "basicConstraints=critical,CA:TRUE"}) != 0 ||
        QProcess::execute("openssl", QStringList{"req", "-new"} + ec +
                                         QStringList{"-keyout", keyFile_, "-out", csr, "-subj", "/CN=" + hosts.value(0),
                                                     "-addext", "subjectAltName=" + names.join(',')}) != 0 ||
        QProcess::execute("openssl", {"ca", "-batch", "-config", dir_ + "/ca.cnf", "-startdate", "20200101000000Z",
                                      "-enddate", "20200102000000Z", "-in", csr, "-out", leafFile_, "-cert",
                                      certFile_, "-keyfile", caKey}) != 0) {
        return false;
    }
    return serveTls();
}

bool ScriptedServer::serveTls()
{
    // Only the expired setup has a separate leaf; otherwise the self-signed certificate is served
    // itself.
    QFile certIn(leafFile_.isEmpty() ? certFile_ : leafFile_);
    QFile keyIn(keyFile_);
    if (!certIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&certIn, QSsl::Pem));
    config.setPrivateKey(QSslKey(&keyIn, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto *ssl = new QSslServer(this);
    ssl->setSslConfiguration(config);
    listen(ssl);
    tls_ = true;
    return true;
}

ClientOptions ScriptedServer::routeTo(const QStringList &hosts, ClientOptions options) const
{
    options.caBundle = certFile_;
    for (const QString &host : hosts) {
        options.connectTo.append(QString("%1:443:127.0.0.1:%2").arg(host).arg(port()));
    }
    return options;
}

QUrl ScriptedServer::url(const QString &pathAndQuery) const
{
    return QUrl(QString("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port()).arg(pathAndQuery));
}

void ScriptedServer::accept(QTcpSocket *socket)
{
    const int connection = ++connections_;
    auto parser = std::make_shared<Parser>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, parser, connection] {
        parser->buffer += socket->readAll();
        // One read may bring part of a request or several at once, so the loop runs until the
        // buffer lacks a complete header or body. Leftover bytes and the parser's state wait for
        // the next read.
        for (;;) {
            if (!parser->inBody) {
                const auto end = parser->buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                const QList<QByteArray> lines = parser->buffer.left(end).split('\n');
                parser->buffer.remove(0, end + 4);
                parser->current = ReceivedRequest{};
                parser->current.connection = connection;
                const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
                parser->current.method = start.value(0);
                parser->current.target = start.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const auto colon = line.indexOf(':');
                    if (colon > 0) {
                        parser->current.headers.append(
                            {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
                    }
                }
                // Without a content-length header this is 0, and the request is complete as soon
                // as its headers are.
                parser->remaining = parser->current.header("content-length").toLongLong();
                parser->inBody = true;
            }
            const qint64 take = std::min<qint64>(parser->remaining, parser->buffer.size());
            // Only the first 64 bytes are kept while all are counted. A body of 100 bytes arriving
            // as 40 and then 60 adds 40 and then 24 to bodyStart, and bodyBytes ends at 100.
            if (parser->current.bodyStart.size() < 64) {
                parser->current.bodyStart += parser->buffer.left(
                    std::min<qint64>(take, 64 - parser->current.bodyStart.size()));
            }
            parser->current.bodyBytes += take;
            parser->remaining -= take;
            parser->buffer.remove(0, take);
            if (parser->remaining > 0) {
                return;
            }
            parser->inBody = false;
            // Logged only once the whole body is in, and before the handler runs, so the handler
            // finds its own request in the log. With no handler set, the request gets no answer.
            requests_.append(parser->current);
            if (handler) {
                handler(std::make_shared<Exchange>(socket, parser->current));
            }
        }
    });
}
