#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace kelvra::testing {

namespace detail {

template <typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, TaskOutcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace detail

// Runs a task to its end in a nested event loop and gives back its result or rethrows its
// exception (QCoro::waitFor never returns when the task throws). Aborts after the timeout.
template <typename T>
T waitForTask(QCoro::Task<T> task, int timeoutMsecs = 60000)
{
    QEventLoop loop;
    detail::TaskOutcome<T> outcome;
    auto collecting = detail::collect(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer::singleShot(timeoutMsecs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome.done)
        qFatal("A task did not finish within %d ms", timeoutMsecs);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace kelvra::testing
