#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRunnable>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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

// Hands a job to the pool; `bytes` is what the job holds in memory while it runs (0: nothing worth counting).
void Submit(std::unique_ptr<QRunnable> job, qint64 bytes);
// Gives a job's share of the memory bound back when it ends, starting the jobs that waited for it.
void Release(qint64 bytes);

template <typename Work>
class PoolJob final : public QRunnable
{
public:
    using Result = std::invoke_result_t<Work&>;

    PoolJob(Work work, qint64 bytes) : _work(std::move(work)), _bytes(bytes) { _promise.start(); }

    QFuture<Result> Future() { return _promise.future(); }

    void run() override
    {
        try {
            if constexpr (std::is_void_v<Result>)
                (*_work)();
            else
                _promise.addResult((*_work)());
        } catch (...) {
            _promise.setException(std::current_exception());
        }
        // What the work holds (a body being read, say) is let go before the waiter hears of the end.
        _work.reset();
        Release(_bytes);
        _promise.finish();
    }

private:
    std::optional<Work> _work;
    qint64 _bytes;
    QPromise<Result> _promise;
};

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

// How many bytes of documents the jobs that read them (RunHolding) may hold at once: the largest document the HTTP
// client reads. Reads of several repositories' indexes run side by side up to it, so together they never need more
// memory at their peak than the largest single index would alone; one document larger than the rest is read alone.
inline constexpr qint64 ReadBudgetBytes = 256LL * 1024 * 1024;

// The bytes the reads running now hold (RunHolding), never more than ReadBudgetBytes unless one read alone does.
qint64 ReadBytesHeld();

// Run: runs `work` on the process's one thread pool (as many threads as the machine has cores), off the calling
// thread, and gives its result or its failure as a future, which a coroutine awaits (co_await, QCoro's QFuture
// support).
// Every piece of work that leaves the calling thread goes through here. The work is run once and let go as soon as
// it ends. The pool belongs to the application, whose end waits for work still running.
//
// RunHolding: as Run, for work that holds `bytes` of memory while it runs (a document being read into records): it
// waits, in order, until the reads running at once hold no more than ReadBudgetBytes together with it.
template <typename Work>
auto RunHolding(qint64 bytes, Work work) -> QFuture<std::invoke_result_t<Work&>>
{
    auto job = std::make_unique<Detail::PoolJob<Work>>(std::move(work), bytes);
    auto future = job->Future();
    Detail::Submit(std::move(job), bytes);
    return future;
}

template <typename Work>
auto Run(Work work) -> QFuture<std::invoke_result_t<Work&>>
{
    return RunHolding(0, std::move(work));
}

// Told when one more task of an Arrivals has answered while the caller waits.
class ArrivalSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void Arrived();
};

// The answers of tasks started together, taken as each arrives: the caller waits for the next one, whichever it
// is, so a slow or failing task holds back only itself. A task's failure is kept in its place, beside its default
// result. The answers outlive the Arrivals when the caller leaves before every task has answered.
template <typename T>
class Arrivals
{
public:
    // Called as each task answers, with every answer so far in its place.
    using Arrived = std::function<void(const std::vector<std::optional<T>>& soFar)>;

    // `tasks` have each run up to their first wait already.
    explicit Arrivals(std::vector<QCoro::Task<T>> tasks, Arrived arrived = {})
        : _state(std::make_shared<State>(tasks.size(), std::move(arrived)))
    {
        _deliveries.reserve(tasks.size());
        for (std::size_t i = 0; i < tasks.size(); ++i)
            _deliveries.push_back(Deliver(_state, i, std::move(tasks[i])));
    }

    std::size_t Size() const noexcept { return _state->Results.size(); }
    // How many tasks have answered so far.
    std::size_t Count() const noexcept { return _state->Count; }
    bool HasArrived(std::size_t i) const noexcept { return _state->Results[i].has_value(); }
    T& Result(std::size_t i) { return *_state->Results[i]; }
    const std::vector<std::optional<T>>& Results() const noexcept { return _state->Results; }
    std::exception_ptr Failure(std::size_t i) const { return _state->Failures[i]; }

    // Resumes once more than `seen` tasks have answered (at once when they have).
    QCoro::Task<> MoreThanAsync(std::size_t seen)
    {
        const std::shared_ptr<State> state = _state;
        while (state->Count <= seen) {
            // This wait's own, told at most once: a signal told again before the wait resumed would leave a second
            // call queued for a wait that is over; this one takes its queued call with it when it goes.
            ArrivalSignal arrival;
            state->Waiter = &arrival;
            co_await qCoro(&arrival, &ArrivalSignal::Arrived);
        }
    }

private:
    struct State
    {
        State(std::size_t count, Arrived arrived) : Results(count), Failures(count), OnArrival(std::move(arrived)) {}
        std::vector<std::optional<T>> Results;
        std::vector<std::exception_ptr> Failures;
        std::size_t Count = 0;
        Arrived OnArrival;
        QPointer<ArrivalSignal> Waiter;
    };

    static QCoro::Task<> Deliver(std::shared_ptr<State> state, std::size_t index, QCoro::Task<T> task)
    {
        try {
            state->Results[index] = co_await std::move(task);
        } catch (...) {
            state->Failures[index] = std::current_exception();
            state->Results[index] = T();
        }
        ++state->Count;
        if (state->OnArrival)
            state->OnArrival(state->Results);
        if (const QPointer<ArrivalSignal> waiter = std::exchange(state->Waiter, nullptr))
            Q_EMIT waiter->Arrived();
    }

    std::shared_ptr<State> _state;
    std::vector<QCoro::Task<>> _deliveries;
};

} // namespace Velmora::Platform
