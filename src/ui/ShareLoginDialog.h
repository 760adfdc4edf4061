#pragma once

#include "ui/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace ui {

// Asks for the name and password that a share wants when it lets no guests in. The password is
// masked; Log In stays disabled until a user name is typed (an empty name is a guest, which the
// share has just refused).
class ShareLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShareLoginDialog(const QString& share, QWidget* parent = nullptr);

    // What was typed.
    ShareLogin answer() const;

    QLabel* Prompt;
    QLineEdit* UserName;
    QLineEdit* Domain;
    QLineEdit* Password;
    QCheckBox* RememberPassword;
    QDialogButtonBox* Buttons;
};

} // namespace ui
