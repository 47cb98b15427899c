#include "ToastNotifier.h"

#include "Error.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMutex>
#include <QXmlStreamReader>

#include <limits>
#include <map>

namespace Velmora::Platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// Whether each notification service (by its unique bus name) reads the body as markup; asked once per service, as
// the question waits for the service's answer.
QMutex g_capabilitiesMutex;
std::map<QString, bool> g_bodyMarkup;

bool ReadsBodyAsMarkup(const QDBusConnection& bus)
{
    const QString owner = bus.interface()->serviceOwner(Service).value();
    {
        QMutexLocker lock(&g_capabilitiesMutex);
        const auto known = g_bodyMarkup.find(owner);
        if (!owner.isEmpty() && known != g_bodyMarkup.end())
            return known->second;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, 2000);
    const bool markup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
    // A service that does not answer is taken as plain text from then on, rather than asked (and waited for) again.
    if (!owner.isEmpty()) {
        QMutexLocker lock(&g_capabilitiesMutex);
        g_bodyMarkup[owner] = markup;
    }
    return markup;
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
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("Notify"));
    call << QString::fromLatin1(ToastNotificationManager::ApplicationName) << uint(0) << QString() << title << body
         << QStringList() << QVariantMap() << expireTimeout;
    _bus.asyncCall(call);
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
