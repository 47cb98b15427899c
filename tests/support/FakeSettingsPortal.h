#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QTest>

// The desktop's settings portal as a test sets it: it answers the colour scheme it holds, wrapped as the real
// portal wraps it (a variant holding the value's variant).
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariant Value;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(Value)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
    }
};

// Owns the portal's name on the session bus (a private one: PrivateSessionBus) for one test and gives it up at the
// end.
class PortalScope
{
public:
    explicit PortalScope(const QVariant& value) : _name(QStringLiteral("fake-portal-%1").arg(++s_count))
    {
        _portal.Value = value;
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), _name);
        _registered = bus.registerObject(Path(), &_portal, QDBusConnection::ExportAllSlots)
            && bus.registerService(Service());
    }
    ~PortalScope()
    {
        QDBusConnection::disconnectFromBus(_name);
        // The bus drops the name asynchronously: wait until it agrees, so the next test starts without a portal.
        for (int i = 0; i < 200 && QDBusConnection::sessionBus().interface()->isServiceRegistered(Service()).value();
             ++i)
            QTest::qWait(10);
    }
    bool Registered() const { return _registered; }
    // What the portal says when the desktop's preference changes.
    void Change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        _portal.Value = value;
        QDBusMessage signal = QDBusMessage::createSignal(Path(), QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(_name).send(signal);
    }

private:
    static QString Service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString Path() { return QStringLiteral("/org/freedesktop/portal/desktop"); }

    static inline int s_count = 0;
    QString _name;
    FakeSettingsPortal _portal;
    bool _registered = false;
};
