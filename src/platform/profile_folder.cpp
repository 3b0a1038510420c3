/*
 * Reads the platform's profile variable from the given environment and returns its value with "/"
 * separators, throwing FileSystemError when the variable is unset or empty.
 */
#include "platform/profile_folder.h"

#include "platform/environment.h"
#include "platform/failure.h"

#include <QDir>

namespace kelvra {

QString profileVariableName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("USERPROFILE");
#else
    return QStringLiteral("HOME");
#endif
}

QString profileFolder(const Environment &environment)
{
    const std::optional<QString> value = environment.variable(profileVariableName());
    if (!value || value->isEmpty())
        throw FileSystemError(QStringLiteral("Windows user profile was not found."), QString());
    return QDir::fromNativeSeparators(*value);
}

} // namespace kelvra
