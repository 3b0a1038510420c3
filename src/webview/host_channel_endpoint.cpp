#include "webview/host_channel_endpoint.h"

namespace kelvra {

HostChannelEndpoint::HostChannelEndpoint(QObject *parent) : QObject(parent) {}

int HostChannelEndpoint::postMethodIndex()
{
    return staticMetaObject.indexOfMethod("post(QJsonValue)");
}

int HostChannelEndpoint::rejectMethodIndex()
{
    return staticMetaObject.indexOfMethod("reject(QString)");
}

void HostChannelEndpoint::post(const QJsonValue &value)
{
    // A call without its argument arrives as undefined: that is no value the page posted.
    if (value.isUndefined()) {
        Q_EMIT valueRejected(QStringLiteral("The page posted a message with no value."));
        return;
    }
    Q_EMIT valuePosted(value);
}

void HostChannelEndpoint::reject(const QString &reason)
{
    Q_EMIT valueRejected(reason);
}

} // namespace kelvra
