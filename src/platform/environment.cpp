/*
 * Reads the real process environment: variables through Qt, and the temporary folder from the
 * Windows API when that call works.
 */
#include "platform/environment.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kelvra {

namespace {

class ProcessEnvironment final : public Environment {
public:
    std::optional<QString> variable(const QString &name) const override
    {
        const QByteArray key = name.toLocal8Bit();
        // Checking that the variable is set first keeps an unset variable apart from one that is
        // set to an empty value.
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    }

    QString temporaryFolder() const override
    {
#ifdef Q_OS_WIN
        wchar_t buffer[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        // Zero means the call failed, and a length above MAX_PATH means the buffer was too small.
        // In both cases the code falls back to QDir::tempPath().
        if (length > 0 && length <= MAX_PATH)
            return QDir::cleanPath(QDir::fromNativeSeparators(
                QString::fromWCharArray(buffer, static_cast<qsizetype>(length))));
#endif
        return QDir::tempPath();
    }
};

} // namespace

std::shared_ptr<const Environment> Environment::process()
{
    return std::make_shared<const ProcessEnvironment>();
}

} // namespace kelvra
