#include "Services/Updates/UpdateNotifier.h"

#include "Platform/Clock.h"
#include "Platform/CompositeFormat.h"
#include "Platform/HttpClient.h"
#include "Platform/ResourceLoader.h"
#include "Platform/ToastNotifier.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <QCoro/QCoroFuture>

#include <memory>

namespace Velmora {

namespace {

using Completion = std::shared_ptr<QPromise<void>>;

void ShowAll(const UpdateChecker::UpdateList& updates)
{
    for (const UpdateableApp& update : updates)
        UpdateNotifier::ShowSystemToastNotification(update.Name, update.NewVersion);
}

// The check itself, running in the worker thread's event loop. It ends the loop when it is done.
QCoro::Task<> RunCheckAsync(QObject* dispatcher, Completion completion)
{
    bool handedOver = false;
    try {
        QList<TrackedApp> apps = co_await LocalAppsManager::LoadAppsAsync();
        if (!apps.isEmpty()) {
            auto client = std::make_shared<Platform::HttpClient>();
            UpdateChecker::UpdateList updates =
                co_await UpdateChecker::CheckForUpdatesAsync(std::move(apps), std::move(client));
            UpdateChecker::SetCachedUpdates(updates);
            if (!updates.isEmpty()) {
                // Asking the notification service what it reads waits for its answer; ask it here, on the worker,
                // so that the notifications shown from the interface thread find the answer already known.
                (void)Platform::ToastNotificationManager::CreateToastNotifier();
                if (dispatcher) {
                    // The loop runs on the dispatcher's thread; it completes the check once it has run. Should the
                    // dispatcher go away first, the dropped call releases the completion and the check still ends.
                    QMetaObject::invokeMethod(
                        dispatcher,
                        [updates, completion] {
                            ShowAll(updates);
                            completion->finish();
                        },
                        Qt::QueuedConnection);
                    handedOver = true;
                } else {
                    ShowAll(updates);
                }
            }
        }
    } catch (...) {
        // the background check ends silently whatever went wrong
    }
    if (!handedOver)
        completion->finish();
    QThread::currentThread()->quit();
}

} // namespace

QCoro::Task<> UpdateNotifier::CheckForUpdatesInBackgroundAsync(QObject* dispatcher)
{
    auto completion = std::make_shared<QPromise<void>>();
    completion->start();
    QFuture<void> done = completion->future();

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("UpdateCheck"));
    auto* anchor = new QObject; // the worker thread's context for starting the check
    anchor->moveToThread(thread);
    QObject::connect(thread, &QThread::started, anchor, [dispatcher, completion] {
        [[maybe_unused]] auto running = RunCheckAsync(dispatcher, completion); // ends on its own
    });
    QObject::connect(thread, &QThread::finished, anchor, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A check still waiting on the network when the application quits is left where it is; its thread ends.
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, [thread] {
            thread->quit();
            thread->wait();
        });
    }
    thread->start();
    completion.reset();
    co_await done;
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
