#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace kelvra {

// The host side of window.chrome.webview: the one object that pages reach over the web channel.
// The page hands over each posted value already as JSON inside the channel's own message, so it
// is decoded exactly once, by the channel, with no escaped text in between.
class HostChannelEndpoint final : public QObject {
    Q_OBJECT

public:
    static constexpr auto channelName = "kelvraHost";

    explicit HostChannelEndpoint(QObject *parent = nullptr);

    // Method indices the page script addresses directly.
    static int postMethodIndex();
    static int rejectMethodIndex();

    Q_INVOKABLE void post(const QJsonValue &value);
    Q_INVOKABLE void reject(const QString &reason);

Q_SIGNALS:
    void valuePosted(const QJsonValue &value);
    void valueRejected(const QString &reason);
};

} // namespace kelvra
