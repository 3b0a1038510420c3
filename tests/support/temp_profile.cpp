/*
 * Provides an isolated environment for tests. The constructor makes profile and temp folders under
 * one temporary root and stores the profile variable, and the folder getters derive their paths
 * from that root. The free helpers read files, list folders, build native paths, and pair a
 * profile with a fixed clock into a save context.
 */
#include "support/temp_profile.h"

#include <QFile>

#include "platform/profile_folder.h"

#include <QDir>

namespace kelvra::testing {

TempProfile::TempProfile()
{
    QDir(root_.path()).mkpath(QStringLiteral("profile"));
    QDir(root_.path()).mkpath(QStringLiteral("temp"));
    // Stored with native separators, while profile() itself keeps "/" separators.
    variables_.insert(profileVariableName(), QDir::toNativeSeparators(profile()));
}

QString TempProfile::profile() const
{
    return root_.filePath(QStringLiteral("profile"));
}

QString TempProfile::downloads() const
{
    return QDir(profile()).filePath(QStringLiteral("Downloads"));
}

QString TempProfile::temporary() const
{
    return root_.filePath(QStringLiteral("temp"));
}

QString TempProfile::reports() const
{
    return QDir(temporary()).filePath(QStringLiteral("Kelvra ERP/Reports"));
}

std::optional<QString> TempProfile::variable(const QString &name) const
{
    const auto found = variables_.constFind(name);
    if (found == variables_.constEnd())
        return std::nullopt;
    return *found;
}

SaveContext saveContext(const std::shared_ptr<TempProfile> &profile, qint64 msecs)
{
    // The clock is shared and constant, so every save in one test sees the same time.
    return {profile, std::make_shared<const FixedClock>(msecs)};
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file yields the marker text instead of failing, so a comparison
    // shows it.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString nativePath(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

} // namespace kelvra::testing
