#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kelvra {

// Runs blocking work on the thread pool and awaits it without blocking the calling thread.
// Any exception thrown by the work is rethrown at the awaiting side as it was (QFuture only
// carries QException subclasses, so it is moved across as an exception_ptr).
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runOffThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
        const std::exception_ptr error = co_await QtConcurrent::run([work = std::move(work)]() mutable {
            try {
                work();
                return std::exception_ptr{};
            } catch (...) {
                return std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr error;
        };
        Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() mutable {
            Outcome result;
            try {
                result.value.emplace(work());
            } catch (...) {
                result.error = std::current_exception();
            }
            return result;
        });
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }
}

} // namespace kelvra
