/*
 * Runs a folder pick either through a handler that tests install, or through the one shared
 * instance the QML dialog talks to. Without a handler, a pick marks the instance open, then waits
 * for the Finished signal that finish() raises when the dialog closes.
 */
#include "FolderPicker.h"

#include "Platform/Error.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>

namespace Velmora::Shell {

namespace {

FolderPicker::Handler& CurrentHandler()
{
    // The handler is empty until SetHandler fills it, and every pick in the process shares it.
    static FolderPicker::Handler handler;
    return handler;
}

} // namespace

FolderPicker& FolderPicker::Instance()
{
    static FolderPicker picker;
    return picker;
}

FolderPicker* FolderPicker::create(QQmlEngine*, QJSEngine*)
{
    // Kept by the application: no engine may delete it.
    QQmlEngine::setObjectOwnership(&Instance(), QQmlEngine::CppOwnership);
    return &Instance();
}

QCoro::Task<QString> FolderPicker::PickSingleFolderAsync()
{
    // With a handler installed, the instance is never opened, so isOpen stays false.
    if (const Handler handler = CurrentHandler())
        co_return co_await handler();
    FolderPicker& picker = Instance();
    // Only one pick may wait at a time. A second pick while the dialog is open throws instead of
    // queuing.
    if (picker._isOpen)
        throw Error(QStringLiteral("A folder is already being picked."));
    picker._isOpen = true;
    Q_EMIT picker.IsOpenChanged();
    // The pick suspends until Finished is raised and returns the path carried by that signal.
    co_return co_await qCoro(&picker, &FolderPicker::Finished);
}

void FolderPicker::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}

QUrl FolderPicker::SuggestedFolder() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

void FolderPicker::finish(const QUrl& folder)
{
    // A close with no pick waiting is ignored, so it cannot resolve a later pick.
    if (!_isOpen)
        return;
    _isOpen = false;
    Q_EMIT IsOpenChanged();
    // An empty or non-local address gives an empty text, the same result as a cancel.
    Q_EMIT Finished(folder.isLocalFile() ? QDir::toNativeSeparators(folder.toLocalFile()) : QString());
}

} // namespace Velmora::Shell
