#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvra {

// A bridge message member in text form: a string unchanged; a number or boolean as its JSON
// text; an array or object as its compact JSON text; absent or null gives `defaultValue`.
QString memberText(const QJsonObject &message, const QString &name, const QString &defaultValue = {});

} // namespace kelvra
