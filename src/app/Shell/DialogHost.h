#pragma once

#include "Services/Notice.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>



namespace Velmora::Shell {

enum class ContentDialogResult { None = 0, Primary = 1, Secondary = 2 };

// A content dialog: a title, a text or an image, and up to two buttons (an empty button text means no such button).
struct ContentDialog
{
    QString Title;
    QString Content;
    QString PrimaryButtonText;
    QString SecondaryButtonText;
    QString Image; // the address of a picture shown as the content (300 by 400, whole and undistorted), or empty
    // A confirmation of something that cannot be undone: the primary button names the action, and the secondary one
    // (Cancel) is the default, so that Enter and Escape both keep things as they are.
    bool Destructive = false;
};

// Shows content dialogs and tells which button closed them. Pages reach the host in use through Current(); the
// interface installs its own, tests install a scripted one.
class DialogHost
{
public:
    virtual ~DialogHost();
    virtual QCoro::Task<ContentDialogResult> ShowAsync(ContentDialog dialog) = 0;

    // The usual way to show a dialog. (An ordinary function: a braced temporary handed straight to a coroutine's
    // by-value parameter is destroyed twice by the compiler we build with.)
    QCoro::Task<ContentDialogResult> Show(const QString& title, const QString& content, const QString& primaryButton,
                                          const QString& secondaryButton = QString());
    // Asks before something is destroyed: `action` names it ("Forget", "Remove"), and `cancel` is the default.
    // Primary only when the person chose the action.
    QCoro::Task<ContentDialogResult> Confirm(const QString& title, const QString& question, const QString& action,
                                             const QString& cancel);
    // The dialog of a core action's notice.
    QCoro::Task<ContentDialogResult> Show(const Velmora::Notice& notice);

    // The host in use; without one, dialogs close at once with no button chosen.
    static DialogHost& Current();
    static void SetCurrent(DialogHost* host);
};

// One dialog waiting in the interface's host.
class PendingDialog : public QObject
{
    Q_OBJECT
public:
    PendingDialog(ContentDialog dialog, QObject* parent) : QObject(parent), Dialog(std::move(dialog)) {}
    const ContentDialog Dialog;

Q_SIGNALS:
    void Closed(int result);
};

// The interface's host: one dialog at a time, the others wait in turn. The view shows the current dialog and
// calls close() with the button the user chose.
class QueuedDialogHost : public QObject, public DialogHost
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DialogHost)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isOpen READ IsOpen NOTIFY CurrentChanged)
    Q_PROPERTY(QString title READ Title NOTIFY CurrentChanged)
    Q_PROPERTY(QString content READ Content NOTIFY CurrentChanged)
    Q_PROPERTY(QString primaryButtonText READ PrimaryButtonText NOTIFY CurrentChanged)
    Q_PROPERTY(QString secondaryButtonText READ SecondaryButtonText NOTIFY CurrentChanged)
    Q_PROPERTY(QString image READ Image NOTIFY CurrentChanged)
    // The secondary button (Cancel) is the default: the dialog confirms something that cannot be undone.
    Q_PROPERTY(bool cancelIsDefault READ CancelIsDefault NOTIFY CurrentChanged)
public:
    explicit QueuedDialogHost(QObject* parent = nullptr);
    ~QueuedDialogHost() override;

    QCoro::Task<ContentDialogResult> ShowAsync(ContentDialog dialog) override;

    bool IsOpen() const { return !_queue.isEmpty(); }
    QString Title() const;
    QString Content() const;
    QString PrimaryButtonText() const;
    QString SecondaryButtonText() const;
    QString Image() const;
    bool CancelIsDefault() const;

    // Names an item's accessible node where the view cannot declare its Accessible properties: a dialog's node is
    // its popup's own item, which the view never declares. `declared` is any item of the view that declares some.
    Q_INVOKABLE static void setAccessibleName(QQuickItem* item, const QString& name, QQuickItem* declared);

    // Closes the current dialog: 0 no button (Escape), 1 primary, 2 secondary.
    Q_INVOKABLE void close(int result);

Q_SIGNALS:
    void CurrentChanged();

private:
    const ContentDialog* Current() const;
    QList<QPointer<PendingDialog>> _queue;
};

} // namespace Velmora::Shell
