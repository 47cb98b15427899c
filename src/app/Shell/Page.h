#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <source_location>

namespace Velmora::Shell {

class Frame;

enum class NavigationMode { New, Back };

// What a navigation carries to the page it reaches and to the frame's listeners.
struct NavigationEventArgs
{
    QString SourcePageType;
    QVariant Parameter;
    NavigationMode Mode = NavigationMode::New;
};

// Base of every page view-model. A frame creates a new page for each navigation (also when going back), calls
// OnNavigatedTo once it shows it and OnNavigatedFrom when it leaves it; a page that was left is deleted later, so a
// page's coroutines hold a QPointer to it and stop when it is gone.
class Page : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString pageType READ PageType CONSTANT)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
public:
    explicit Page(QString pageType, QObject* parent = nullptr);
    ~Page() override;

    const QString& PageType() const noexcept { return _pageType; }
    // The frame that shows this page; none before the first navigation to it.
    Frame* GetFrame() const;

    virtual void OnNavigatedTo(const NavigationEventArgs& e);
    virtual void OnNavigatedFrom(const NavigationEventArgs& e);
    // What the page keeps on the back stack when it is left, and gets back (before OnNavigatedTo) when the user
    // returns to it with Back. Nothing by default.
    virtual QVariant SaveState() const { return {}; }
    virtual void RestoreState(const QVariant& state) { Q_UNUSED(state); }

    // Operations started by handlers that are still running (tests wait until none is left).
    int PendingOperations() const noexcept { return _pending; }
    bool IsBusy() const noexcept { return _pending > 0; }

Q_SIGNALS:
    void IsBusyChanged();

protected:
    // Runs an operation started by an event handler to its end without anyone waiting for it. Handlers catch what
    // they show; a failure that still escapes is logged with qWarning, naming the handler (where Run was called).
    void Run(QCoro::Task<> task, std::source_location handler = std::source_location::current());

    // Stores a property's new value and tells the view, only when it changed:
    // Assign(_creator, creator, &RepoPropsPage::creatorChanged).
    template <typename T, typename Owner>
    void Assign(T& field, const T& value, void (Owner::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(static_cast<Owner*>(this)->*changed)();
    }

private:
    friend class Frame;
    static QCoro::Task<> Track(QPointer<Page> page, QCoro::Task<> task, QString handler);
    void OperationFinished();

    QString _pageType;
    QPointer<QObject> _frame; // a Frame
    int _pending = 0;
};

} // namespace Velmora::Shell
