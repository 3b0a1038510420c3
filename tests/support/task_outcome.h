#pragma once

#include "platform/failure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>

namespace kelvra::test {

// Runs a task to its end in a nested event loop and gives the text of the failure it threw, or
// nothing when it completed. QCoro::waitFor alone never returns from a task that throws.
template<typename T>
std::optional<QString> failureOf(QCoro::Task<T> task)
{
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await std::move(inner);
        } catch (const Failure &failure) {
            co_return failure.message();
        } catch (const std::exception &other) {
            co_return QStringLiteral("unexpected exception: %1").arg(QString::fromUtf8(other.what()));
        }
        co_return std::nullopt;
    };
    return QCoro::waitFor(guarded(std::move(task)));
}

} // namespace kelvra::test

// Fails the test when the task throws, showing the failure's text.
#define KELVRA_COMPLETES(task)                                                                    \
    do {                                                                                           \
        const std::optional<QString> kelvraFailure = ::kelvra::test::failureOf(task);              \
        QVERIFY2(!kelvraFailure, kelvraFailure ? qPrintable(*kelvraFailure) : "");                 \
    } while (false)
