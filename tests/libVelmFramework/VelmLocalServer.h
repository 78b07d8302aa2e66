// A small HTTP server on 127.0.0.1 for the update tests: it records each request and answers it
// as the test says (or stays silent). It serves a bounded number of connections and stops with
// the test.
#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

struct VelmHttpAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray headers;  // further header lines, each ending "\r\n"
    QByteArray body;
    bool silent = false;  // accept the request and never answer
};

class VelmLocalServer
{
public:
    explicit VelmLocalServer(int connectionLimit = 16) : limit_(connectionLimit)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }

    // Gives the answer to each complete request (headers and body).
    std::function<VelmHttpAnswer(const QByteArray& request)> answer = [](const QByteArray&) { return VelmHttpAnswer(); };
    QList<QByteArray> requests;
    int connections = 0;

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections;
            socket->setParent(&server_);
            if (connections >= limit_)
                server_.pauseAccepting();
            auto* buffer = new QByteArray();
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const qsizetype length = contentLength(buffer->left(end));
                if (buffer->size() < end + 4 + length)
                    return;
                const QByteArray request = buffer->left(end + 4 + length);
                buffer->remove(0, request.size());
                requests << request;
                const VelmHttpAnswer reply = answer(request);
                if (reply.silent)
                    return;
                socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n" + reply.headers +
                              "Content-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + reply.body);
                socket->disconnectFromHost();
            });
        }
    }

    static qsizetype contentLength(const QByteArray& headers)
    {
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                return trimmed.mid(15).trimmed().toLongLong();
        }
        return 0;
    }

    QTcpServer server_;
    int limit_;
};

// Runs the event loop until done() holds or the limit passes; returns done().
inline bool velmWaitFor(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
