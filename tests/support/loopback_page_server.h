#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMap>
#include <QStringList>
#include <QUrl>

namespace kelvra::test {

// Serves fixed HTML pages on the loopback interface and records every path that was asked for,
// so a test can tell whether the engine ever tried to open an address.
// Header-only: it needs Qt HTTP Server, which only the engine and e2e tests link.
class LoopbackPageServer {
public:
    LoopbackPageServer()
    {
        server_.setMissingHandler([this](const QHttpServerRequest &request,
                                         QHttpServerResponder &&responder) {
            const QString path = request.url().path();
            requestedPaths_.append(path);
            const auto page = pages_.constFind(path);
            if (page == pages_.constEnd()) {
                responder.write(QHttpServerResponder::StatusCode::NotFound);
                return;
            }
            responder.write(page->toUtf8(), "text/html; charset=utf-8");
        });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return port_ != 0; }

    void addPage(const QString &path, const QString &html) { pages_.insert(path, html); }

    // host "127.0.0.1" by default; "localhost" gives the same server under another origin.
    QUrl url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        QUrl address;
        address.setScheme(QStringLiteral("http"));
        address.setHost(host);
        address.setPort(port_);
        address.setPath(path);
        return address;
    }

    const QStringList &requestedPaths() const { return requestedPaths_; }

private:
    QHttpServer server_;
    QMap<QString, QString> pages_;
    QStringList requestedPaths_;
    quint16 port_ = 0;
};

} // namespace kelvra::test
