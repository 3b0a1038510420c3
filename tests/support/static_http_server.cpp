/*
 * Runs a loopback HTTP server for tests. Each accepted socket buffers its input until the request
 * head ends. The server then records the path from the request line and emits it. The request is
 * answered by the handler registered for that exact path, or else by a file under the root folder.
 * File answers end by closing the connection, while a handler decides that itself. Sockets are
 * children of the server and are deleted once they disconnect.
 */
#include "support/static_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTcpSocket>
#include <QUrl>

namespace kelvra::test {

StaticHttpServer::StaticHttpServer(QString root, QObject *parent) : QObject(parent), root_(std::move(root))
{
    // Drains every queued connection in one signal, since several can be pending before the slot
    // runs.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            serve(socket);
    });
}

bool StaticHttpServer::listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

QString StaticHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QByteArray StaticHttpServer::response(int status, const QByteArray &contentType, const QByteArray &body,
                                      const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Any status other than 200 gets the reason phrase "Error", so 404 yields "HTTP/1.1 404
    // Error".
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n" + body;
}

void StaticHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Shared with the lambda so partial reads accumulate across readyRead calls until the blank
    // line ending the head arrives.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Only the first line is parsed. Its second space-separated token is the target, and QUrl
        // drops the query, so "GET /a.html?x=1 HTTP/1.1" gives "/a.html".
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        // Cleared before answering, so body bytes already received are dropped and a further
        // request on the socket starts fresh.
        buffer->clear();
        const QString path = requestLine.size() >= 2
                                 ? QUrl(QString::fromLatin1(requestLine.at(1))).path()
                                 : QStringLiteral("/");
        requested_.append(path);
        Q_EMIT requested(path);
        answer(*socket, path);
    });
}

void StaticHttpServer::answer(QTcpSocket &socket, const QString &path)
{
    // A handler for the exact path takes precedence over files and owns the whole response,
    // including closing.
    if (const auto handler = handlers_.constFind(path); handler != handlers_.constEnd()) {
        (*handler)(socket);
        return;
    }
    // Drops the leading slash. "/" or a path ending in "/" maps to index.html in that folder.
    QString relative = path.mid(1);
    if (relative.isEmpty() || relative.endsWith(QLatin1Char('/')))
        relative += QStringLiteral("index.html");
    const QString file = root_.absoluteFilePath(relative);
    QFile content(file);
    // Any "..", a missing or non-regular file, or an open failure gives 404 "not found".
    if (relative.contains(QStringLiteral("..")) || !QFileInfo(file).isFile() || !content.open(QIODevice::ReadOnly)) {
        socket.write(response(404, "text/plain", "not found"));
    } else {
        const QByteArray type = QMimeDatabase().mimeTypeForFile(file).name().toLatin1();
        socket.write(response(200, type, content.readAll()));
    }
    socket.disconnectFromHost();
}

} // namespace kelvra::test
