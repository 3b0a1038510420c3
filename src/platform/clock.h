#pragma once

#include <QtGlobal>

#include <memory>

namespace kelvra {

// The wall clock, injected so that stamped names can be tested at a fixed moment.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMsecsSinceEpoch() const = 0;

    static std::shared_ptr<const Clock> system();
};

} // namespace kelvra
