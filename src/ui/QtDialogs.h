#pragma once

#include "ui/Dialogs.h"

namespace ui {

// Real modal dialogs, over whichever of our windows is active.
class QtDialogs : public Dialogs {
public:
    using Dialogs::message;
    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    QString input(const QString& prompt, const QString& title) override;
    std::optional<QString> openFile(const FileDialogSettings& settings) override;
    std::optional<ShareLogin> shareLogin(const QString& share) override;
};

} // namespace ui
