#pragma once

#include "Page.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velmora::Shell {

// One entry of a frame's back stack: enough to create the page again, as the user left it.
struct PageStackEntry
{
    QString SourcePageType;
    QVariant Parameter;
    QVariant State; // what the page saved when it was left (Page::SaveState)
};

// A navigation frame: shows one page at a time, remembers the pages it came from, and goes back. Pages are made
// by type name from the factories registered with RegisterPageType; each navigation makes a new page.
class Frame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Shell::Page* content READ Content NOTIFY ContentChanged)
    Q_PROPERTY(QString sourcePageType READ SourcePageType NOTIFY ContentChanged)
    Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY CanGoBackChanged)
public:
    using PageFactory = std::function<Page*()>;

    explicit Frame(const QString& name = QString(), QObject* parent = nullptr);
    ~Frame() override;

    // The page types every frame can show, by name.
    static void RegisterPageType(const QString& pageType, PageFactory factory);
    static bool IsPageTypeRegistered(const QString& pageType);

    // Shows a new page of the type. Raises NavigationFailed and returns false when the type is unknown.
    bool Navigate(const QString& pageType, const QVariant& parameter = QVariant());
    bool CanGoBack() const noexcept { return !_backStack.isEmpty(); }
    // Shows the page of the last back-stack entry again (a new page of that type, with its parameter and the state
    // the page saved when it was left).
    void GoBack();

    const QList<PageStackEntry>& BackStack() const noexcept { return _backStack; }
    void ClearBackStack();

    Page* Content() const { return _content; }
    QString SourcePageType() const { return _content ? _content->PageType() : QString(); }
    QVariant CurrentParameter() const { return _parameter; }

    // The view reports that it could not show a page of this type.
    Q_INVOKABLE void reportViewFailure(const QString& pageType);

Q_SIGNALS:
    // After the new page became the content and before its OnNavigatedTo runs.
    void Navigated(const Velmora::Shell::NavigationEventArgs& e);
    void NavigationFailed(const QString& pageType);
    void ContentChanged();
    void CanGoBackChanged();

private:
    bool Show(const QString& pageType, const QVariant& parameter, NavigationMode mode,
              const QVariant& state = QVariant());
    void SetBackStack(QList<PageStackEntry> stack);

    QPointer<Page> _content;
    QVariant _parameter;
    QList<PageStackEntry> _backStack;
};

} // namespace Velmora::Shell
