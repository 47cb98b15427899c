#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// One run of velmora-cli from a test, in the C.UTF-8 locale, with `input` on its standard input. The test's own
// event loop runs meanwhile, so that a loopback server of the test answers the program.
struct CliResult
{
    int Exit = -1; // -1 when the program crashed, or did not end within two minutes (it is then killed)
    QByteArray Out;
    QString Err;
};

inline CliResult RunCli(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray(),
                        const std::function<void()>& childSetup = {})
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit); // a guard against a hang, not a measurement
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    loop.exec();
    CliResult result;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput();
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
