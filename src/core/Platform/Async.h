#pragma once

#include <QCoro/QCoroTask>

class QThreadPool;
template <typename T>
class QFuture;

#include <exception>
#include <functional>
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

// The thread that repository indexes are parsed and read on, so that neither holds the interface thread. One
// thread: the reads of several repositories follow one another there while the next bodies arrive (reading one
// takes a small part of the time its answer takes to come), they reuse one parser's and one heap's memory, and a
// large read never meets another for the memory at its peak. Owned by the application, whose end waits for a read
// still running.
QThreadPool& IndexReader();

// Runs `work` off the interface thread, on a pool of the application's own sized to the machine: the interface's
// short jobs that are no index read (a picture decoded). The future ends when it has run.
QFuture<void> RunInBackground(std::function<void()> work);

} // namespace Velmora::Platform
