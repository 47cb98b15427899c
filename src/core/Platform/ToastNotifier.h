#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace Velmora::Platform {

// A toast read from its XML: the texts of the generic binding in document order (the first is the title, the
// others make the body) and when it expires.
struct ToastNotification
{
    QStringList Texts;
    QDateTime ExpirationTime; // null: the notification service's own default

    // Reads <toast><visual><binding><text>...</text>...</binding></visual></toast>. Throws Error when the text is
    // not well-formed XML or its root element is not "toast".
    static ToastNotification FromXml(const QString& xml);
};

// Shows toasts through the desktop notification service (org.freedesktop.Notifications over D-Bus).
class ToastNotifier
{
public:
    // Sends the notification without waiting for the service's answer. The title is sent as plain text; the body
    // is escaped when the service reads it as markup, so that a text from a repository is shown as it stands.
    void Show(const ToastNotification& notification) const;

private:
    friend class ToastNotificationManager;
    ToastNotifier(QDBusConnection bus, bool bodyMarkup) : _bus(std::move(bus)), _bodyMarkup(bodyMarkup) {}
    QDBusConnection _bus;
    bool _bodyMarkup;
};

class ToastNotificationManager
{
public:
    static constexpr const char* ApplicationName = "Velmora";

    // Where a click on one of this process's notifications leads: `handler` runs on `context`'s thread (the
    // interface thread) while `context` lives. From then on the notifications shown on that thread carry a default
    // action. A null context takes the handler away.
    static void SetActivationHandler(QObject* context, std::function<void()> handler);

    // A notifier on the session bus, or none when there is no bus or no notification service on it.
    static std::unique_ptr<ToastNotifier> CreateToastNotifier();
    static std::unique_ptr<ToastNotifier> CreateToastNotifier(const QDBusConnection& bus);
};

} // namespace Velmora::Platform
