#pragma once

#include "Shell/DialogHost.h"

#include <QList>

// The dialog host of the page tests: remembers every dialog shown and answers at once, with the scripted answers
// in turn and then with the primary button.
class ScriptedDialogHost : public Velmora::Platform::DialogHost
{
public:
    using Result = Velmora::Platform::ContentDialogResult;

    ScriptedDialogHost() { SetCurrent(this); }

    QCoro::Task<Result> ShowAsync(Velmora::Platform::ContentDialog dialog) override
    {
        Shown.append(dialog);
        co_return Answers.isEmpty() ? Result::Primary : Answers.takeFirst();
    }

    QList<Velmora::Platform::ContentDialog> Shown;
    QList<Result> Answers;
};
