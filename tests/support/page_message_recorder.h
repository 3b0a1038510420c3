#pragma once

#include "webview/web_view.h"

#include <QList>
#include <QString>

#include <memory>

namespace kelvra::test {

// Subscribes to a web view's page messages and keeps everything that arrives, in order.
class PageMessageRecorder {
public:
    explicit PageMessageRecorder(WebView &view)
        : subscription_(view.subscribePageMessages(
              [this](const PageMessage &message) { messages.append(message); },
              [this](const QString &error) { errors.append(error); }))
    {
    }

    QList<QJsonValue> values() const
    {
        QList<QJsonValue> result;
        for (const PageMessage &message : messages)
            result.append(message.value);
        return result;
    }

    QList<PageMessage> messages;
    QStringList errors;

private:
    std::shared_ptr<PageMessageSubscription> subscription_;
};

} // namespace kelvra::test
