/*
 * Remembers the ids of notifications this process showed, subscribes on the session bus to the
 * service's signals, and runs the handler when the default action of a remembered id is invoked.
 * Each id fires at most once, and closing a notification forgets it.
 */
#include "NotificationActions.h"

namespace Velmora::Platform {

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

NotificationActions::NotificationActions(QObject* context, std::function<void()> handler)
    : QObject(context), _handler(std::move(handler))
{
}

void NotificationActions::Listen(QDBusConnection bus)
{
    // With no connected bus nothing is subscribed, and the handler never runs.
    if (!bus.isConnected())
        return;
    // Only signals from the notification service's owner reach these slots.
    bus.connect(Service, ObjectPath, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(Service, ObjectPath, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
}

void NotificationActions::OnActionInvoked(uint id, const QString& actionKey)
{
    // Removing the id here makes a repeated ActionInvoked, or one for an id that was never
    // remembered, do nothing. Other action keys leave the id in place.
    if (actionKey != QLatin1String("default") || !_ids.remove(id))
        return;
    if (_handler)
        _handler();
}

void NotificationActions::OnNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Every close forgets the id, whatever the reason, so the set does not keep growing with
    // dismissed notifications.
    _ids.remove(id);
}

} // namespace Velmora::Platform
