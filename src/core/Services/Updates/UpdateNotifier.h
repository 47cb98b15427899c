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
    // Runs the check on the calling thread, reading every repository at once; nothing needs to await it, and it
    // never fails. The check reads the tracked applications; when there are none it stops and leaves CachedUpdates
    // alone; otherwise it replaces CachedUpdates with the updates found and raises one notification per update, in
    // order, on the calling thread. `dispatcher`, when given, is the interface's object: once it is gone, no
    // notification is raised.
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
