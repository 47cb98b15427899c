#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace Velmora::Shell {

// Lets the user pick a folder. The interface shows its folder dialog when a pick is requested and answers with the
// folder chosen; tests plug in a handler of their own. A cancelled pick gives an empty text; a picker that cannot
// be shown throws Error.
class FolderPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isOpen READ IsOpen NOTIFY IsOpenChanged)
    Q_PROPERTY(QUrl suggestedFolder READ SuggestedFolder CONSTANT)
public:
    using Handler = std::function<QCoro::Task<QString>()>;

    // The full path of the folder chosen; empty when the user cancelled.
    static QCoro::Task<QString> PickSingleFolderAsync();
    // Replaces the picker; an empty handler restores the interface's dialog.
    static void SetHandler(Handler handler);

    // The object the interface's folder dialog talks to; the views' singleton is this one.
    static FolderPicker& Instance();
    static FolderPicker* create(QQmlEngine* engine, QJSEngine* script);

    bool IsOpen() const noexcept { return _isOpen; }
    // The user's Downloads folder, where the dialog starts.
    QUrl SuggestedFolder() const;
    // The dialog closed: with the folder chosen, or an empty address when cancelled.
    Q_INVOKABLE void finish(const QUrl& folder);

Q_SIGNALS:
    void IsOpenChanged();
    void Finished(const QString& folder);

private:
    // Only Instance() makes one: a type the views could construct would get a picker of their own from Qt, which
    // prefers a default constructor to create().
    FolderPicker() = default;
    bool _isOpen = false;
};

} // namespace Velmora::Shell
