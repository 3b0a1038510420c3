#pragma once

#include "actions/save_context.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kelvra::testing {

// 2026-01-01T00:00:00 UTC.
inline constexpr qint64 newYear2026 = 1767225600000;

class FixedClock final : public Clock {
public:
    explicit FixedClock(qint64 msecs = newYear2026) : msecs_(msecs) {}
    qint64 nowMsecsSinceEpoch() const override { return msecs_; }

private:
    qint64 msecs_;
};

// An environment whose profile and temporary folders are fresh folders under one temporary
// root, removed with it. The profile variable (HOME or USERPROFILE) points at `profile`.
class TempProfile final : public Environment {
public:
    TempProfile();

    bool isValid() const { return root_.isValid(); }
    QString profile() const;   // "/" separators
    QString downloads() const; // profile + "/Downloads"
    QString temporary() const;
    QString reports() const;   // temporary + "/Kelvra ERP/Reports"

    void setVariable(const QString &name, const QString &value) { variables_.insert(name, value); }
    void unsetVariable(const QString &name) { variables_.remove(name); }

    std::optional<QString> variable(const QString &name) const override;
    QString temporaryFolder() const override { return temporary(); }

private:
    QTemporaryDir root_;
    QHash<QString, QString> variables_;
};

// The whole content of a file, or "<missing>" when it cannot be read.
QByteArray fileContents(const QString &path);
// Every entry of a folder, hidden ones included, by name.
QStringList folderEntries(const QString &folder);
// The native path of `name` inside `folder`, as the savers return it.
QString nativePath(const QString &folder, const QString &name);

// A save context over a shared TempProfile and a fixed clock.
SaveContext saveContext(const std::shared_ptr<TempProfile> &profile, qint64 msecs = newYear2026);

} // namespace kelvra::testing
