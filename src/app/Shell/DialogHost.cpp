/*
 * Routes dialogs to the host installed with SetCurrent. With none installed, or after that host is
 * destroyed, a silent host answers None at once, so callers never wait. QueuedDialogHost shows
 * dialogs one at a time in arrival order. Its properties expose only the head of the queue to QML.
 * close(result) removes the head, signals CurrentChanged, then resumes that dialog's caller with
 * the mapped result.
 */
#include "DialogHost.h"

#include "Platform/ShownText.h"

#include <QCoro/QCoroSignal>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace Velmora::Shell {

using namespace Velmora::Platform;

namespace {

// Every dialog is answered None, which Confirm callers treat like Cancel.
class SilentDialogHost : public DialogHost
{
public:
    QCoro::Task<ContentDialogResult> ShowAsync(ContentDialog) override { co_return ContentDialogResult::None; }
};

DialogHost* g_current = nullptr;

} // namespace

// A replaced host clears nothing when destroyed, leaving the newer host current.
DialogHost::~DialogHost()
{
    if (g_current == this)
        g_current = nullptr;
}

QCoro::Task<ContentDialogResult> DialogHost::Show(const QString& title, const QString& content,
                                                  const QString& primaryButton, const QString& secondaryButton)
{
    ContentDialog dialog{title, content, primaryButton, secondaryButton, QString()};
    return ShowAsync(std::move(dialog));
}

QCoro::Task<ContentDialogResult> DialogHost::Confirm(const QString& title, const QString& question,
                                                     const QString& action, const QString& cancel)
{
    // Unlike Show, the dialog carries a true sixth field; CancelIsDefault gives Cancel the default
    // only for a destructive dialog whose second button has text.
    ContentDialog dialog{title, question, action, cancel, QString(), true};
    return ShowAsync(std::move(dialog));
}

QCoro::Task<ContentDialogResult> DialogHost::Show(const Velmora::Notice& notice)
{
    return Show(notice.Title, notice.Text, notice.PrimaryButton, notice.SecondaryButton);
}

DialogHost& DialogHost::Current()
{
    // One silent host, built on first use.
    static SilentDialogHost silent;
    return g_current ? *g_current : silent;
}

void DialogHost::SetCurrent(DialogHost* host)
{
    g_current = host;
}

QueuedDialogHost::QueuedDialogHost(QObject* parent) : QObject(parent)
{
}

QueuedDialogHost::~QueuedDialogHost() = default;

QCoro::Task<ContentDialogResult> QueuedDialogHost::ShowAsync(ContentDialog dialog)
{
    auto* pending = new PendingDialog(std::move(dialog), this);
    _queue.append(pending);
    // CurrentChanged is emitted only when the queue was empty before: a dialog behind another
    // stays hidden until close promotes it.
    if (_queue.size() == 1)
        Q_EMIT CurrentChanged();
    // Suspends until close emits Closed for this dialog: 1 maps to Primary, 2 to Secondary, and
    // any other value, 0 for instance, to None.
    const int result = co_await qCoro(pending, &PendingDialog::Closed);
    switch (result) {
    case 1:
        co_return ContentDialogResult::Primary;
    case 2:
        co_return ContentDialogResult::Secondary;
    default:
        co_return ContentDialogResult::None;
    }
}

const ContentDialog* QueuedDialogHost::Current() const
{
    // An empty queue or a null head gives nullptr, so every property below reads empty.
    return _queue.isEmpty() || !_queue.constFirst() ? nullptr : &_queue.constFirst()->Dialog;
}

QString QueuedDialogHost::Title() const
{
    const ContentDialog* dialog = Current();
    return dialog ? ShownText::Summary(dialog->Title) : QString();
}

QString QueuedDialogHost::Content() const
{
    const ContentDialog* dialog = Current();
    return dialog ? ShownText::Summary(dialog->Content) : QString();
}

QString QueuedDialogHost::PrimaryButtonText() const
{
    const ContentDialog* dialog = Current();
    return dialog ? ShownText::Summary(dialog->PrimaryButtonText) : QString();
}

QString QueuedDialogHost::SecondaryButtonText() const
{
    const ContentDialog* dialog = Current();
    return dialog ? ShownText::Summary(dialog->SecondaryButtonText) : QString();
}

QString QueuedDialogHost::Image() const
{
    const ContentDialog* dialog = Current();
    return dialog ? dialog->Image : QString();
}

bool QueuedDialogHost::CancelIsDefault() const
{
    const ContentDialog* dialog = Current();
    // A Confirm("…", "Remove?", "Remove", "") has no cancel button, so the action stays the
    // default.
    return dialog && dialog->Destructive && !dialog->SecondaryButtonText.isEmpty();
}

void QueuedDialogHost::setAccessibleName(QQuickItem* item, const QString& name, QQuickItem* declared)
{
    if (!item || !declared)
        return;
    // The Accessible properties are a child object of the item that declares them; the same kind is made (or
    // found) for `item`.
    const QMetaObject* accessible = nullptr;
    // With several matching children the last one wins; with none, nothing is named.
    for (QObject* child : declared->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            accessible = child->metaObject();
    }
    if (!accessible)
        return;
    // The true creates the attached object when the item has none yet.
    if (QObject* attached = qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, accessible), true))
        attached->setProperty("name", name);
}

void QueuedDialogHost::close(int result)
{
    // Repeated close calls beyond the queue's length are ignored.
    if (_queue.isEmpty())
        return;
    QPointer<PendingDialog> closing = _queue.takeFirst();
    // The next dialog (if any) becomes current before the closed one's caller resumes, since that caller may
    // show another dialog at once.
    Q_EMIT CurrentChanged();
    if (closing) {
        Q_EMIT closing->Closed(result);
        // deleteLater keeps the object alive through the emission that resumes the waiting caller.
        closing->deleteLater();
    }
}

} // namespace Velmora::Shell
