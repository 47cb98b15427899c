#include "Platform/Async.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <deque>

namespace Velmora::Platform::Detail {

namespace {

// The process's one thread pool, and the jobs that wait for room under the read budget.
struct Pool
{
    QMutex Mutex;
    QPointer<QThreadPool> Threads;
    qint64 Held = 0; // bytes the running reads hold
    std::deque<std::pair<std::unique_ptr<QRunnable>, qint64>> Waiting;

    // Made on first use from whichever thread first runs something (the interface thread, or a caller's own
    // thread); owned by the application when made on its thread, so that the application's end waits for it.
    QThreadPool& ThreadsLocked()
    {
        if (!Threads) {
            QCoreApplication* app = QCoreApplication::instance();
            Threads = new QThreadPool(app && app->thread() == QThread::currentThread() ? app : nullptr);
            Threads->setMaxThreadCount(std::max(QThread::idealThreadCount(), 2));
        }
        return *Threads;
    }

    bool FitsLocked(qint64 bytes) const { return bytes <= 0 || Held == 0 || Held + bytes <= ReadBudgetBytes; }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

void Submit(std::unique_ptr<QRunnable> job, qint64 bytes)
{
    Pool& pool = ThePool();
    const QMutexLocker lock(&pool.Mutex);
    if (bytes > 0 && (!pool.Waiting.empty() || !pool.FitsLocked(bytes))) {
        pool.Waiting.emplace_back(std::move(job), bytes);
        return;
    }
    pool.Held += std::max<qint64>(bytes, 0);
    pool.ThreadsLocked().start(job.release());
}

void Release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    Pool& pool = ThePool();
    const QMutexLocker lock(&pool.Mutex);
    pool.Held -= bytes;
    while (!pool.Waiting.empty() && pool.FitsLocked(pool.Waiting.front().second)) {
        auto [job, held] = std::move(pool.Waiting.front());
        pool.Waiting.pop_front();
        pool.Held += held;
        pool.ThreadsLocked().start(job.release());
    }
}

} // namespace Velmora::Platform::Detail

namespace Velmora::Platform {

qint64 ReadBytesHeld()
{
    Detail::Pool& pool = Detail::ThePool();
    const QMutexLocker lock(&pool.Mutex);
    return pool.Held;
}

} // namespace Velmora::Platform
