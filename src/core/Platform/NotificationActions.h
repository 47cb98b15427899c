#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>

#include <functional>

namespace Velmora::Platform {

// Hears the notification service's ActionInvoked signal for the notifications this process showed with a default
// action, and runs the activation handler for them. A child of the handler's context, so it lives on its thread and
// goes away with it.
class NotificationActions : public QObject
{
    Q_OBJECT
public:
    NotificationActions(QObject* context, std::function<void()> handler);

    void Listen(QDBusConnection bus);
    // A notification of ours, by the service's id for it.
    void Remember(uint id) { _ids.insert(id); }

public Q_SLOTS:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    std::function<void()> _handler;
    QSet<uint> _ids;
};

} // namespace Velmora::Platform
