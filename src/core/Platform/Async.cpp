#include "Platform/Async.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace Velmora::Platform {

QThreadPool& IndexReader()
{
    // Asked for from the interface thread and from the background check's thread alike.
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

} // namespace Velmora::Platform
