#include "ToastNotifier.h"

#include "AppIdentity.h"
#include "Error.h"
#include "NotificationActions.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QXmlStreamReader>

#include <limits>
#include <map>

namespace Velmora::Platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// Whether each notification service (by its unique bus name) reads the body as markup, asked once per service as
// the question waits for the service's answer; and the receiver of the notifications' actions. Each with its mutex.
struct NotificationState
{
    QMutex CapabilitiesMutex;
    std::map<QString, bool> BodyMarkup;
    QMutex ActionsMutex;
    QPointer<NotificationActions> Actions;
};
NotificationState g_notifications;

bool ReadsBodyAsMarkup(const QDBusConnection& bus)
{
    const QString owner = bus.interface()->serviceOwner(Service).value();
    {
        QMutexLocker lock(&g_notifications.CapabilitiesMutex);
        const auto known = g_notifications.BodyMarkup.find(owner);
        if (!owner.isEmpty() && known != g_notifications.BodyMarkup.end())
            return known->second;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, 2000);
    const bool markup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
    // A service that does not answer is taken as plain text from then on, rather than asked (and waited for) again.
    if (!owner.isEmpty()) {
        QMutexLocker lock(&g_notifications.CapabilitiesMutex);
        g_notifications.BodyMarkup[owner] = markup;
    }
    return markup;
}

// The application's icon: the installed SVG's path when there is one (every service shows a file), else its
// name in the icon theme.
QString ApplicationIcon()
{
    static const QString icon = [] {
        const QString id = QString::fromLatin1(ApplicationId);
        const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(id));
        return file.isEmpty() ? id : QStringLiteral("file://") + QFileInfo(file).absoluteFilePath();
    }();
    return icon;
}


QString EscapeMarkup(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

} // namespace

ToastNotification ToastNotification::FromXml(const QString& xml)
{
    ToastNotification result;
    QXmlStreamReader reader(xml);
    QStringList path; // the open elements
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (path.isEmpty()) {
                if (sawRoot || reader.name() != QLatin1String("toast"))
                    throw Error(QStringLiteral("The notification is not a toast."));
                sawRoot = true;
            }
            path.append(reader.name().toString());
            if (path == QStringList{QStringLiteral("toast"), QStringLiteral("visual"), QStringLiteral("binding"),
                                    QStringLiteral("text")}) {
                result.Texts.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
                path.removeLast();
            }
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    if (reader.hasError())
        throw Error(QStringLiteral("The notification's XML is malformed: %1").arg(reader.errorString()));
    if (!sawRoot)
        throw Error(QStringLiteral("The notification is not a toast."));
    return result;
}

void ToastNotifier::Show(const ToastNotification& notification) const
{
    const QString title = notification.Texts.value(0);
    QString body = notification.Texts.mid(1).join(QLatin1Char('\n'));
    if (_bodyMarkup)
        body = EscapeMarkup(body);
    // The service takes a display time in milliseconds: the time left until the toast expires.
    int expireTimeout = -1;
    if (!notification.ExpirationTime.isNull()) {
        const qint64 left = QDateTime::currentDateTime().msecsTo(notification.ExpirationTime);
        expireTimeout = int(std::clamp<qint64>(left, 1, std::numeric_limits<int>::max()));
    }
    // The desktop-entry hint ties the notification to the application's desktop entry (its name and icon, and the
    // grouping of its notifications).
    QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(ApplicationId)}};
    QPointer<NotificationActions> actions;
    {
        QMutexLocker lock(&g_notifications.ActionsMutex);
        actions = g_notifications.Actions;
    }
    // A default action only where a click can be heard: on the thread of the handler's context.
    const bool clickable = actions && actions->thread() == QThread::currentThread();
    QStringList actionList;
    if (clickable)
        actionList << QStringLiteral("default") << QString::fromLatin1(ToastNotificationManager::ApplicationName);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("Notify"));
    call << QString::fromLatin1(ToastNotificationManager::ApplicationName) << uint(0) << ApplicationIcon() << title
         << body << actionList << hints << expireTimeout;
    QDBusPendingCall pending = _bus.asyncCall(call);
    if (clickable) {
        // The service's id of the notification: only a click on one of ours is followed.
        auto* watcher = new QDBusPendingCallWatcher(pending, actions);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, actions, [actions](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<uint> reply = *done;
            if (actions && reply.isValid())
                actions->Remember(reply.value());
            done->deleteLater();
        });
    }
}

void ToastNotificationManager::SetActivationHandler(QObject* context, std::function<void()> handler)
{
    QMutexLocker lock(&g_notifications.ActionsMutex);
    delete g_notifications.Actions.data();
    g_notifications.Actions = nullptr;
    if (!context)
        return;
    auto* actions = new NotificationActions(context, std::move(handler));
    actions->Listen(QDBusConnection::sessionBus());
    g_notifications.Actions = actions;
}

std::unique_ptr<ToastNotifier> ToastNotificationManager::CreateToastNotifier()
{
    return CreateToastNotifier(QDBusConnection::sessionBus());
}

std::unique_ptr<ToastNotifier> ToastNotificationManager::CreateToastNotifier(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return nullptr;
    QDBusConnectionInterface* daemon = bus.interface();
    const bool running = daemon->isServiceRegistered(Service).value();
    if (!running && !daemon->activatableServiceNames().value().contains(Service))
        return nullptr;
    return std::unique_ptr<ToastNotifier>(new ToastNotifier(bus, ReadsBodyAsMarkup(bus)));
}

} // namespace Velmora::Platform
