#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kelvra {

// The process environment as the savers see it; tests give a fake one with temporary folders.
class Environment {
public:
    virtual ~Environment() = default;

    // The variable's value, or nothing when it is not set.
    virtual std::optional<QString> variable(const QString &name) const = 0;
    // The user's temporary folder: GetTempPath on Windows, QDir::tempPath() elsewhere.
    virtual QString temporaryFolder() const = 0;

    // The real process environment.
    static std::shared_ptr<const Environment> process();
};

} // namespace kelvra
