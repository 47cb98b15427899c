#include "Platform/Async.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace Velmora::Platform {

QThreadPool& IndexReader()
{
    // Asked for from whichever thread starts a read: the interface thread, or a thread of a caller's own (an update
    // check run off the interface thread), so the pool is made once under a lock.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QPointer<QThreadPool> pool;
    if (!pool) {
        QCoreApplication* app = QCoreApplication::instance();
        pool = new QThreadPool(app && app->thread() == QThread::currentThread() ? app : nullptr);
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

QFuture<void> RunInBackground(std::function<void()> work)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QPointer<QThreadPool> pool;
    if (!pool) {
        QCoreApplication* app = QCoreApplication::instance();
        pool = new QThreadPool(app && app->thread() == QThread::currentThread() ? app : nullptr);
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return QtConcurrent::run(pool.data(), std::move(work));
}

} // namespace Velmora::Platform
