#pragma once

// Helpers of the application's view-model tests.

#include "Models/AppItem.h"
#include "Shell/Frame.h"
#include "Shell/Page.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

// Waits until the page's handlers have run to their end (false after ten seconds).
inline bool WaitIdle(const Velmora::Shell::Page* page)
{
    QDeadlineTimer deadline(10000);
    while (page && page->IsBusy() && !deadline.hasExpired())
        QTest::qWait(2);
    return page && !page->IsBusy();
}

// The page a frame shows, as its view-model type (null for another type).
template <typename T>
T* ContentOf(const Velmora::Shell::Frame* frame)
{
    return frame ? qobject_cast<T*>(frame->Content()) : nullptr;
}

// The names of the applications a list shows.
inline QStringList ShownNames(const QList<Velmora::AppItemPtr>& apps)
{
    QStringList names;
    for (const Velmora::AppItemPtr& app : apps)
        names << app->Name;
    return names;
}

// The names of the applications a list element shows.
inline QStringList ShownNames(const QVariantList& items)
{
    QStringList names;
    for (const QVariant& item : items)
        names << item.value<Velmora::AppItemPtr>()->Name;
    return names;
}
