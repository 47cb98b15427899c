#pragma once

#include "Shell/DialogHost.h"

#include <QList>

// The dialog host of the page tests: remembers every dialog shown and answers at once, with the scripted answers
// in turn and then with the primary button.
class ScriptedDialogHost : public Velmora::Shell::DialogHost
{
public:
    using Result = Velmora::Shell::ContentDialogResult;

    ScriptedDialogHost() { SetCurrent(this); }

    QCoro::Task<Result> ShowAsync(Velmora::Shell::ContentDialog dialog) override
    {
        Shown.append(dialog);
        co_return Answers.isEmpty() ? Result::Primary : Answers.takeFirst();
    }

    QList<Velmora::Shell::ContentDialog> Shown;
    QList<Result> Answers;
};
