#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QObject;

namespace Velmora {

// The background update check that the shell starts when it is entered, and the toast that announces each update
// it finds. The shell only calls these.
class UpdateNotifier
{
public:
    // Starts the check on a worker thread of its own (with its own event loop and network client) and returns at
    // once; the task completes on the calling thread when the check has ended and its notifications were raised.
    // Nothing needs to await it, and it never fails. The check reads the tracked applications; when there are
    // none it stops and leaves CachedUpdates alone; otherwise it replaces CachedUpdates with the updates found and
    // raises one notification per update, in order: on `dispatcher`'s thread through a queued call when a
    // dispatcher is given (the interface thread's object, which must outlive the check), else on the worker.
    // When the application quits, a check still running is stopped.
    static QCoro::Task<> CheckForUpdatesInBackgroundAsync(QObject* dispatcher);

    // Shows one toast for an update; never fails: any failure (no notification service, a malformed message
    // pattern, XML that does not load) means no notification.
    static void ShowSystemToastNotification(const QString& appName, const QString& newVersion);

    // "&", "<" and ">" as entities, in that order; quotes stay. A null or empty input gives the empty text.
    static QString EscapeXml(const QString& input);

    // The toast XML with the two already-escaped texts in its generic binding.
    static QString BuildToastXml(const QString& escapedTitle, const QString& escapedMessage);
};

} // namespace Velmora
