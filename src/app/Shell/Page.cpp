/*
 * Counts a page's running handler operations. Run counts one up and hands the task to Track, which
 * awaits it, logs any exception with the handler's name, and counts down only if the page still
 * exists. IsBusyChanged is raised only when the count moves between 0 and 1.
 */
#include "Page.h"

#include "Frame.h"

#include <QtGlobal>

namespace Velmora::Shell {

Page::Page(QString pageType, QObject* parent) : QObject(parent), _pageType(std::move(pageType))
{
    setObjectName(_pageType);
}

Page::~Page() = default;

Frame* Page::GetFrame() const
{
    return static_cast<Frame*>(_frame.data());
}

void Page::OnNavigatedTo(const NavigationEventArgs&)
{
}

void Page::OnNavigatedFrom(const NavigationEventArgs&)
{
}

void Page::Run(QCoro::Task<> task, std::source_location handler)
{
    if (++_pending == 1)
        Q_EMIT IsBusyChanged();
    // The task Track returns is dropped. The QPointer lets the operation run on after the page is
    // deleted without touching the page.
    Track(QPointer<Page>(this), std::move(task), QString::fromUtf8(handler.function_name()));
}

QCoro::Task<> Page::Track(QPointer<Page> page, QCoro::Task<> task, QString handler)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& failure) {
        qWarning("%s failed: %s", qUtf8Printable(handler), failure.what());
    } catch (...) {
        qWarning("%s failed: an exception that is not a std::exception", qUtf8Printable(handler));
    }
    if (page)
        page->OperationFinished();
}

void Page::OperationFinished()
{
    if (--_pending == 0)
        Q_EMIT IsBusyChanged();
}

} // namespace Velmora::Shell
