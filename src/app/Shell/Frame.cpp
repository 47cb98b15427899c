/*
 * Navigates between pages built by factories kept in a registry shared by every frame and keyed by
 * page-type name. Show creates the new page, then updates a back stack of entries holding each
 * page's type, parameter and saved state. It swaps the content, deletes the old page later,
 * restores any saved state, and notifies listeners and the page.
 */
#include "Frame.h"


namespace Velmora::Shell {

namespace {

QHash<QString, Frame::PageFactory>& Factories()
{
    // Registering a page type a second time replaces its factory.
    static QHash<QString, Frame::PageFactory> factories;
    return factories;
}

} // namespace

Frame::Frame(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

Frame::~Frame() = default;

void Frame::RegisterPageType(const QString& pageType, PageFactory factory)
{
    Factories().insert(pageType, std::move(factory));
}

bool Frame::IsPageTypeRegistered(const QString& pageType)
{
    return Factories().contains(pageType);
}

bool Frame::Navigate(const QString& pageType, const QVariant& parameter)
{
    return Show(pageType, parameter, NavigationMode::New);
}

void Frame::GoBack()
{
    if (_backStack.isEmpty())
        return;
    // The last entry is the most recent page. Show removes it only after the page has been built.
    const PageStackEntry entry = _backStack.constLast();
    Show(entry.SourcePageType, entry.Parameter, NavigationMode::Back, entry.State);
}

void Frame::ClearBackStack()
{
    SetBackStack({});
}

void Frame::SetBackStack(QList<PageStackEntry> stack)
{
    // CanGoBackChanged fires only when the CanGoBack answer differs before and after the new
    // stack.
    const bool could = CanGoBack();
    _backStack = std::move(stack);
    if (could != CanGoBack())
        Q_EMIT CanGoBackChanged();
}

bool Frame::Show(const QString& pageType, const QVariant& parameter, NavigationMode mode, const QVariant& state)
{
    const auto factory = Factories().constFind(pageType);
    // An unregistered type, an empty factory or a factory returning null raises NavigationFailed
    // and returns false, leaving the content and the stack as they were.
    Page* page = factory != Factories().constEnd() && *factory ? (*factory)() : nullptr;
    if (!page) {
        Q_EMIT NavigationFailed(pageType);
        return false;
    }
    page->setParent(this);
    page->_frame = this;

    NavigationEventArgs args{pageType, parameter, mode};
    QList<PageStackEntry> stack = _backStack;
    if (mode == NavigationMode::Back)
        stack.removeLast();
    Page* old = _content;
    if (old) {
        // Only a New navigation records the page being left. Going back from B to A drops B's
        // entry, and there is no forward stack.
        if (mode == NavigationMode::New)
            stack.append({old->PageType(), _parameter, old->SaveState()});
        old->OnNavigatedFrom(args);
    }
    _content = page;
    _parameter = parameter;
    SetBackStack(std::move(stack));
    Q_EMIT ContentChanged();
    // The old page may be the caller (a handler that navigates): it goes once control is back in the event loop.
    if (old)
        old->deleteLater();
    // Saved state is restored before Navigated and OnNavigatedTo, so the page already has it when
    // they run.
    if (state.isValid())
        page->RestoreState(state);
    Q_EMIT Navigated(args);
    // A Navigated handler may navigate again. The page replaced that way never receives
    // OnNavigatedTo.
    if (_content == page)
        page->OnNavigatedTo(args);
    return true;
}

void Frame::reportViewFailure(const QString& pageType)
{
    Q_EMIT NavigationFailed(pageType);
}

} // namespace Velmora::Shell
