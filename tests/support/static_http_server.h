#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <functional>

namespace kelvra::test {

// A small HTTP/1.1 server on loopback for tests: serves files from a folder, records the paths
// asked for, and lets a test answer chosen paths itself (raw bytes, so a response can also be
// cut short on purpose).
class StaticHttpServer : public QObject {
    Q_OBJECT

public:
    // Writes the whole raw response for a request path to the socket; may close it early.
    using Handler = std::function<void(QTcpSocket &socket)>;

    explicit StaticHttpServer(QString root, QObject *parent = nullptr);

    // Listens on 127.0.0.1 at the port (0 picks a free one); false when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }
    QString origin() const;

    void setHandler(const QString &path, Handler handler) { handlers_.insert(path, std::move(handler)); }
    QStringList requestedPaths() const { return requested_; }

    static QByteArray response(int status, const QByteArray &contentType, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers = {});

Q_SIGNALS:
    void requested(const QString &path);

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket &socket, const QString &path);

    QTcpServer server_;
    QDir root_;
    QHash<QString, Handler> handlers_;
    QStringList requested_;
};

} // namespace kelvra::test
