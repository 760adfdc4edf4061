#pragma once

#include "ui/Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// Dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public ui::Dialogs {
public:
    struct Shown {
        QString text;
        ui::Buttons buttons;
        ui::Icon icon;
        QString title;
    };

    std::deque<ui::Answer> answers;                // Yes/No questions; No when the script is empty
    std::deque<std::optional<QString>> files;      // file dialogs; cancelled when empty
    std::deque<QString> inputs;                    // input boxes; cancelled (empty) when the script is empty
    QList<Shown> shown;
    QList<ui::FileDialogSettings> fileDialogs;
    QList<Shown> inputBoxes;                       // prompt and title of each input box
    std::function<void(const Shown&)> whileOpen;   // runs while a message box is up
    std::deque<std::optional<ui::ShareLogin>> shareLogins;  // login dialogs; cancelled when empty
    QStringList sharesAsked;
    std::function<void()> whileLoginOpen;          // runs while the login dialog is up

    using ui::Dialogs::message;
    ui::Answer message(const QString& text, ui::Buttons buttons, ui::Icon icon, const QString& title) override
    {
        shown.append({text, buttons, icon, title});
        if (whileOpen)
            whileOpen(shown.last());
        if (buttons == ui::Buttons::Ok)
            return ui::Answer::Ok;
        if (answers.empty())
            return ui::Answer::No;
        const ui::Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    QString input(const QString& prompt, const QString& title) override
    {
        inputBoxes.append({prompt, ui::Buttons::Ok, ui::Icon::None, title});
        if (inputs.empty())
            return {};
        const QString answer = inputs.front();
        inputs.pop_front();
        return answer;
    }

    std::optional<QString> openFile(const ui::FileDialogSettings& settings) override
    {
        fileDialogs.append(settings);
        if (files.empty())
            return std::nullopt;
        std::optional<QString> file = files.front();
        files.pop_front();
        return file;
    }

    std::optional<ui::ShareLogin> shareLogin(const QString& share) override
    {
        sharesAsked.append(share);
        if (whileLoginOpen)
            whileLoginOpen();
        if (shareLogins.empty())
            return std::nullopt;
        std::optional<ui::ShareLogin> login = shareLogins.front();
        shareLogins.pop_front();
        return login;
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Shown& s : shown)
            list.append(s.text);
        return list;
    }
};
