#include "Services/Updates/UpdateNotifier.h"

#include "Platform/Async.h"
#include "Platform/Clock.h"
#include "Platform/CompositeFormat.h"
#include "Platform/HttpClient.h"
#include "Platform/ResourceLoader.h"
#include "Platform/ToastNotifier.h"
#include "Services/Settings/Preferences.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QFuture>
#include <QPointer>

#include <QCoro/QCoroFuture>


namespace Velmora {

QCoro::Task<> UpdateNotifier::CheckForUpdatesInBackgroundAsync(QObject* dispatcher)
{
    // The check waits on the network only, so it runs as a coroutine on the calling (interface) thread: no thread
    // of its own, and the notifications are raised where they belong. A dispatcher that is gone by the end means
    // the interface is gone: the updates are still remembered, but nobody is told.
    const QPointer<QObject> context(dispatcher);
    const bool withContext = dispatcher != nullptr;
    try {
        QList<TrackedApp> apps = co_await LocalAppsManager::LoadAppsAsync();
        if (apps.isEmpty())
            co_return;
        UpdateChecker::UpdateList updates = co_await UpdateChecker::CheckForUpdatesAsync(std::move(apps));
        UpdateChecker::SetCachedUpdates(updates);
        Preferences::SetLastUpdateCheckTime(QDateTime::currentDateTimeUtc());
        if (updates.isEmpty() || (withContext && !context))
            co_return;
        // Asking the notification service what it reads waits for its answer: ask it on a worker, so that the
        // notifications raised here find the answer already known and the interface does not wait.
        const QFuture<void> asked =
            Platform::Run([] { (void)Platform::ToastNotificationManager::CreateToastNotifier(); });
        co_await asked;
        if (withContext && !context)
            co_return;
        for (const UpdateableApp& update : updates)
            ShowSystemToastNotification(update.Name, update.NewVersion);
    } catch (...) {
        // the background check ends silently whatever went wrong
    }
}

void UpdateNotifier::ShowSystemToastNotification(const QString& appName, const QString& newVersion)
{
    try {
        const QString title = Platform::ResourceLoader::GetString(QStringLiteral("ToastUpdateTitle"));
        const QString pattern = Platform::ResourceLoader::GetString(QStringLiteral("ToastUpdateMessageFormat"));
        const QString message = Text::FormatComposite(pattern, {appName, newVersion});
        const QString xml = BuildToastXml(EscapeXml(title), EscapeXml(message));
        Platform::ToastNotification toast = Platform::ToastNotification::FromXml(xml);
        const auto notifier = Platform::ToastNotificationManager::CreateToastNotifier();
        if (!notifier)
            return;
        toast.ExpirationTime = Platform::Clock::Now().addDays(3);
        notifier->Show(toast);
    } catch (...) {
        // no notification for this update
    }
}

QString UpdateNotifier::EscapeXml(const QString& input)
{
    if (input.isEmpty())
        return QString(QLatin1String(""));
    QString escaped = input;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

QString UpdateNotifier::BuildToastXml(const QString& escapedTitle, const QString& escapedMessage)
{
    return QStringLiteral("\r\n                <toast>\r\n                    <visual>\r\n"
                          "                        <binding template='ToastGeneric'>\r\n"
                          "                            <text>")
        + escapedTitle + QStringLiteral("</text>\r\n                            <text>") + escapedMessage
        + QStringLiteral("</text>\r\n                        </binding>\r\n                    </visual>\r\n"
                         "                </toast>");
}

} // namespace Velmora
