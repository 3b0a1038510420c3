#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvra {

// Has the system open an address as an external application (for http and https the default
// browser). Completes with whether the system accepted the address; throws Failure when the
// platform side cannot be reached.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual QCoro::Task<bool> open(QUrl address) = 0;
};

// The desktop's own opener (QDesktopServices).
class DesktopUrlOpener final : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl address) override;
};

} // namespace kelvra
