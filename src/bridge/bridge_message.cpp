/*
 * Turns one member of a bridge JSON message into text, choosing by the member's JSON type.
 */
#include "bridge/bridge_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace kelvra {

QString memberText(const QJsonObject &message, const QString &name, const QString &defaultValue)
{
    const QJsonValue value = message.value(name);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return defaultValue;
    case QJsonValue::Array:
        // Arrays and objects are re-serialized compactly, so the text has no spaces or newlines.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
    case QJsonValue::Double: {
        // A scalar's JSON text, written by the same serializer: wrapped in an array, unwrapped.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For true the wrapper is "[true]" and for 2.5 it is "[2.5]". Dropping the first and last
        // byte leaves "true" and "2.5".
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    }
    return defaultValue;
}

} // namespace kelvra
