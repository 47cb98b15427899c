#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace Velmora::Platform {

// The desktop's colour preference, as the freedesktop settings portal tells it (namespace
// "org.freedesktop.appearance", key "color-scheme": 0 no preference, 1 prefer dark, 2 prefer light). It is read once
// without waiting on the caller's thread, then followed through the portal's change signal. Without a portal, or
// with any other answer, there is no preference.
class ColorSchemePortal : public QObject
{
    Q_OBJECT
public:
    enum class Scheme { NoPreference = 0, PreferDark = 1, PreferLight = 2 };
    Q_ENUM(Scheme)

    explicit ColorSchemePortal(QObject* parent = nullptr);

    // Asks the portal on `bus` and listens for its changes; a second call starts over on another bus.
    void Start(const QDBusConnection& bus);
    Scheme Current() const noexcept { return _scheme; }
    // Whether the first answer (or the failure to get one) has arrived.
    bool Answered() const noexcept { return _answered; }

    // The scheme a portal's value stands for: a number 0-2, possibly wrapped in D-Bus variants.
    static Scheme FromValue(const QVariant& value);

Q_SIGNALS:
    void Changed();

private Q_SLOTS:
    void OnSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void Set(Scheme scheme);

    Scheme _scheme = Scheme::NoPreference;
    bool _answered = false;
    QString _busName;
};

} // namespace Velmora::Platform
