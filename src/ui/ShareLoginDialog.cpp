/*
 * Builds the modal form that asks a share for a name and password: a plain-text prompt, three
 * fields, a remember box, and Log In and Cancel buttons. Log In is enabled only while the user
 * name is not empty, and the buttons close the dialog through accept or reject. answer reads the
 * fields once exec has returned Accepted.
 */
#include "ui/ShareLoginDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

ShareLoginDialog::ShareLoginDialog(const QString& share, QWidget* parent) : QDialog(parent)
{
    // Each control gets a fixed object name, so it can be looked up by name with findChild.
    setObjectName(QStringLiteral("ShareLogin"));
    setWindowTitle(QStringLiteral("Log In to %1").arg(share));
    setModal(true);

    Prompt = new QLabel(QStringLiteral("The share %1 lets no guests in.\n"
                                       "Log in with a user name and password that it accepts.")
                            .arg(share),
                        this);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    // Plain text shows the share name literally, even if it contains characters that look like
    // markup.
    Prompt->setTextFormat(Qt::PlainText);

    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    Domain = new QLineEdit(this);
    Domain->setObjectName(QStringLiteral("Domain"));
    Domain->setPlaceholderText(QStringLiteral("optional"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);

    RememberPassword = new QCheckBox(QStringLiteral("&Remember password"), this);
    RememberPassword->setObjectName(QStringLiteral("RememberPassword"));
    RememberPassword->setToolTip(QStringLiteral("Kept in the desktop's keyring, never in a file"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&User name:"), UserName);
    fields->addRow(QStringLiteral("&Domain:"), Domain);
    fields->addRow(QStringLiteral("&Password:"), Password);
    fields->addRow(QString(), RememberPassword);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    QPushButton* logIn = Buttons->button(QDialogButtonBox::Ok);
    logIn->setText(QStringLiteral("&Log In"));
    // Log In starts disabled because the name field starts empty, and textChanged has not fired
    // yet.
    logIn->setEnabled(false);
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(UserName, &QLineEdit::textChanged, logIn,
            [logIn](const QString& name) { logIn->setEnabled(!name.isEmpty()); });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addLayout(fields);
    layout->addWidget(Buttons);
    // Tab moves through name, domain, password and the remember box in the order they appear.
    setTabOrder(UserName, Domain);
    setTabOrder(Domain, Password);
    setTabOrder(Password, RememberPassword);
    // The cursor starts in the user name field, the one that must be filled before Log In works.
    UserName->setFocus();
}

ShareLogin ShareLoginDialog::answer() const
{
    // The values are listed in ShareLogin's field order: user, domain, password, remember. The
    // domain may be empty.
    return {UserName->text(), Domain->text(), Password->text(), RememberPassword->isChecked()};
}

} // namespace ui
