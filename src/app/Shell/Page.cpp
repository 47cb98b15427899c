#include "Page.h"

#include "Frame.h"

namespace Velmora::Platform {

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

void Page::Run(QCoro::Task<> task)
{
    if (++_pending == 1)
        Q_EMIT IsBusyChanged();
    Track(QPointer<Page>(this), std::move(task));
}

QCoro::Task<> Page::Track(QPointer<Page> page, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    if (page)
        page->OperationFinished();
}

void Page::OperationFinished()
{
    if (--_pending == 0)
        Q_EMIT IsBusyChanged();
}

} // namespace Velmora::Platform
