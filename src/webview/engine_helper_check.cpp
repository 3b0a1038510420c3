/*
 * Reports, before the web engine starts, whether its helper program can be found where the engine
 * looks and whether it can be run. When the override variable is set, only that path is checked.
 * Otherwise the Qt library executables folder is tried first, then the application's folder, and
 * the first candidate that exists decides the answer. An empty result means the helper is in
 * place.
 */
#include "webview/engine_helper_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

namespace kelvra {

namespace {

constexpr auto helperName = "QtWebEngineProcess";

QString problemWith(const QFileInfo &helper)
{
    if (!helper.exists())
        return QStringLiteral("The web engine's helper program was not found at %1.")
            .arg(QDir::toNativeSeparators(helper.filePath()));
    if (!helper.isFile() || !helper.isExecutable())
        return QStringLiteral("The web engine's helper program at %1 is not an executable file.")
            .arg(QDir::toNativeSeparators(helper.filePath()));
    return {};
}

} // namespace

QString engineHelperProblem()
{
    // The variable, when set, is the only place the engine looks.
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // An empty variable counts as unset, so the search falls back to the two folders.
    if (!fromEnvironment.isEmpty())
        return problemWith(QFileInfo(fromEnvironment));

    QString helperFile = QString::fromLatin1(helperName);
#ifdef Q_OS_WIN
    helperFile += QStringLiteral(".exe");
#endif
    const QStringList candidates{
        QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + helperFile,
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + helperFile,
    };
    // A candidate that exists but is a folder or cannot be run is reported, and the next candidate
    // is not tried.
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return problemWith(QFileInfo(candidate));
    }
    return QStringLiteral("The web engine's helper program %1 was not found (looked in %2).")
        .arg(helperFile, QDir::toNativeSeparators(candidates.join(QStringLiteral(", "))));
}

} // namespace kelvra
