/*
 * Backs Clock with Qt's current time in milliseconds since the epoch; system() makes a fresh
 * shared instance on each call.
 */
#include "platform/clock.h"

#include <QDateTime>

namespace kelvra {

namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMsecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace

std::shared_ptr<const Clock> Clock::system()
{
    return std::make_shared<const SystemClock>();
}

} // namespace kelvra
