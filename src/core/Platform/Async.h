#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace Velmora::Platform {

namespace Detail {

template <typename T>
QCoro::Task<std::optional<T>> Capture(QCoro::Task<T> task, std::exception_ptr* error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> CaptureVoid(QCoro::Task<> task, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

} // namespace Detail

// Runs a task to completion in a nested event loop and returns its result, rethrowing its failure. For the command
// line and tests only: the interface never blocks on a task. (QCoro's own waitFor never returns when the task
// fails, so every blocking wait goes through here.)
template <typename T>
T WaitFor(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(Detail::Capture<T>(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void WaitFor(QCoro::Task<>&& task)
{
    std::exception_ptr error;
    QCoro::waitFor(Detail::CaptureVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace Velmora::Platform
