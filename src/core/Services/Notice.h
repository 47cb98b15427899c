#pragma once

#include "Platform/Error.h"

#include <QString>

namespace Velmora {

// What a page shows for one outcome of an action the user started: a dialog whose title is an emoticon, whose
// content is a text in the interface language, with one or two buttons.
struct Notice
{
    QString Title;
    QString Text;
    QString PrimaryButton;
    QString SecondaryButton; // empty when the dialog has one button

    // A notice whose content is the resource text of `contentKey`, followed by `separator` and `detail` when a
    // detail is given; the primary button is the resource text `OkButton`.
    static Notice FromResource(const QString& title, const QString& contentKey, const QString& detail = QString(),
                               const QString& separator = QStringLiteral(" "));
};

// A failure that a page reports with a dialog; Message() is the dialog's content.
class NoticeError : public Error
{
public:
    explicit NoticeError(Notice notice) : Error(notice.Text), _notice(std::move(notice)) {}
    const Velmora::Notice& GetNotice() const noexcept { return _notice; }

private:
    Velmora::Notice _notice;
};

} // namespace Velmora
