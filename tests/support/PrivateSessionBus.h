#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// A session bus of the test's own (a dbus-daemon on a socket in a temporary folder), so that no test reaches the
// desktop's services. Start() makes it the process's session bus; without dbus-daemon it returns false.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus()
    {
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            _daemon.waitForFinished(5000);
        }
    }

    bool Start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !_dir.isValid())
            return false;
        QFile config(_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("<busconfig><type>session</type><listen>unix:dir=" + _dir.path().toUtf8()
                     + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        _daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--print-address"),
                               QStringLiteral("--nofork")});
        if (!_daemon.waitForStarted(5000))
            return false;
        while (!_daemon.canReadLine() && _daemon.waitForReadyRead(5000)) {
        }
        _address = QString::fromUtf8(_daemon.readLine().trimmed());
        if (_address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
        return QDBusConnection::sessionBus().isConnected();
    }

    QString Address() const { return _address; }

private:
    QTemporaryDir _dir;
    QProcess _daemon;
    QString _address;
};
