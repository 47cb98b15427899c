#include "Platform/ColorSchemePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace Velmora::Platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString ObjectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString Namespace = QStringLiteral("org.freedesktop.appearance");
const QString Key = QStringLiteral("color-scheme");

// Each portal answers in a bounded time; a portal that hangs must not keep the preference unknown for long.
constexpr int ReadTimeoutMs = 3000;

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject* parent) : QObject(parent) {}

ColorSchemePortal::Scheme ColorSchemePortal::FromValue(const QVariant& value)
{
    QVariant inner = value;
    // Read answers a variant holding the value's variant; the change signal gives the value's variant. A few levels
    // at most: a value nested deeper is no answer of a portal.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
            inner = inner.value<QDBusVariant>().variant();
            continue;
        }
        if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument argument = inner.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                return Scheme::NoPreference;
            inner = argument.asVariant();
            continue;
        }
        break;
    }
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: {
        const qlonglong number = inner.toLongLong();
        if (number == 1)
            return Scheme::PreferDark;
        if (number == 2)
            return Scheme::PreferLight;
        return Scheme::NoPreference;
    }
    default:
        return Scheme::NoPreference;
    }
}

void ColorSchemePortal::Start(const QDBusConnection& bus)
{
    if (!_busName.isEmpty()) {
        QDBusConnection(_busName).disconnect(Service, ObjectPath, Interface, QStringLiteral("SettingChanged"), this,
                                             SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
    }
    _busName = bus.name();
    if (!bus.isConnected()) {
        _answered = true;
        Set(Scheme::NoPreference);
        return;
    }
    QDBusConnection(bus).connect(Service, ObjectPath, Interface, QStringLiteral("SettingChanged"), this,
                                 SLOT(OnSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("Read"));
    call << Namespace << Key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ReadTimeoutMs), this);
    const QString busName = _busName;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, busName](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (busName != _busName)
            return; // an answer from the bus of an earlier start
        const QDBusPendingReply<QDBusVariant> reply = *done;
        _answered = true;
        // A change signal may have come first: only a successful answer replaces what is known.
        if (reply.isValid())
            _scheme = FromValue(QVariant::fromValue(reply.value()));
        Q_EMIT Changed();
    });
}

void ColorSchemePortal::OnSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != Namespace || key != Key)
        return;
    Set(FromValue(value.variant()));
}

void ColorSchemePortal::Set(Scheme scheme)
{
    if (_scheme == scheme)
        return;
    _scheme = scheme;
    Q_EMIT Changed();
}

} // namespace Velmora::Platform
