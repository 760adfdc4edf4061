#include "startup/EnterPW.h"

#include "app/Program.h"
#include "engine/RoomPassword.h"
#include "startup/Login.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace startup {

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    QLabel* l = ui::label(parent, name, caption);
    l->setWordWrap(true);
    return l;
}

const QString noPasswordFile = QStringLiteral("The room \"%1\" no longer has a password. Press Login again on the "
                                              "login screen to enter it.");

} // namespace

EnterPW::EnterPW(app::Program& program) : program_(program)
{
    setObjectName(QStringLiteral("EnterPW"));
    setWindowTitle(QStringLiteral("Enter Password"));
    setStyleSheet(QStringLiteral("#EnterPW { background: rgb(236,238,246); }"
                                 "#Shape1 { background: white; border: 1px solid rgb(0,0,192); border-radius: 6px; }"));

    auto* Image1 = ui::decoration(this, QStringLiteral("Image1"), ui::pictures::banner(380, 56, QStringLiteral("Parlo")), {});
    Image1->setFixedSize(380, 56);
    auto* Image2 = ui::decoration(this, QStringLiteral("Image2"), ui::pictures::padlock(44), {});
    Image2->setFixedSize(44, 44);
    Cap = label(this, QStringLiteral("Cap"), QStringLiteral("Password"));
    QFont capFont = Cap->font();
    capFont.setBold(true);
    capFont.setPointSizeF(capFont.pointSizeF() * 1.5);
    Cap->setFont(capFont);
    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Please enter the correct password to enter this room."));

    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Label3 = label(Shape1, QStringLiteral("Label3"), QStringLiteral("Chatroom:"));
    Room = new QLineEdit(Shape1);
    Room->setObjectName(QStringLiteral("Room"));
    Room->setEnabled(false);
    Label2 = label(Shape1, QStringLiteral("Label2"), QStringLiteral("Password:"));
    PW = new ui::MaskedLineEdit(Shape1);
    PW->setObjectName(QStringLiteral("PW"));
    Label3->setBuddy(Room);
    Label2->setBuddy(PW);
    auto* Image4 = ui::decoration(Shape1, QStringLiteral("Image4"), ui::pictures::roomSide(6, 60), {});
    Image4->setFixedWidth(6);

    Label4 = label(this, QStringLiteral("Label4"),
                   QStringLiteral("NOTE: Entering the password incorrectly 3 times in succession will block your "
                                  "account."));
    Label4->setStyleSheet(QStringLiteral("color: rgb(160,0,0);"));

    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1 = new QPushButton(QStringLiteral("&Login"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(QIcon(ui::pictures::loginArrow(32)));
    Command1->setIconSize({22, 22});
    QFont bold = Command1->font();
    bold.setBold(true);
    Command1->setFont(bold);
    for (QPushButton* b : {Command1, Command2})
        b->setMinimumSize(88, 30);
    auto* Image5 = ui::decoration(this, QStringLiteral("Image5"), ui::pictures::bottomBand(380, 6), {});
    Image5->setFixedHeight(6);

    auto* heading = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(Cap);
    texts->addWidget(Label1);
    heading->addLayout(texts, 1);
    heading->addWidget(Image2);

    auto* form = new QGridLayout(Shape1);
    form->setContentsMargins(14, 12, 14, 12);
    form->addWidget(Image4, 0, 0, 2, 1);
    form->addWidget(Label3, 0, 1);
    form->addWidget(Room, 0, 2);
    form->addWidget(Label2, 1, 1);
    form->addWidget(PW, 1, 2);
    form->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 12);
    body->addLayout(heading);
    body->addWidget(Shape1);
    body->addWidget(Label4);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Image1);
    outer->addLayout(body);
    outer->addStretch(1);
    outer->addWidget(Image5);
    setFixedWidth(380);
    setFixedHeight(sizeHint().height());

    ui::setTabOrder({Command1, Command2, PW});

    ui::connectProcedure(program_.oneThread(), Command1, &QPushButton::clicked, this, &EnterPW::Command1_Click);
    ui::connectProcedure(program_.oneThread(), Command2, &QPushButton::clicked, this, &EnterPW::Command2_Click);
    connect(PW, &QLineEdit::returnPressed, Command1, &QPushButton::click);
    ui::pressOnEscape(this, Command2);
}

void EnterPW::ask(const QString& room)
{
    Room->setText(room);
    ui::present(this);
    PW->setFocus();
}

void EnterPW::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (program_.oneThread().busy())
        return;
    ui::OneThread::Scope scope(program_.oneThread());
    Command2_Click();
}

void EnterPW::Command1_Click()
{
    // A password that could never be in the file is not a guess: nothing is counted.
    if (program_.dialogs().refused(store::text::oneLineProblem(PW->text(), QStringLiteral("password"))) ||
        program_.login().refusesNickname())
        return;
    const QString room = Room->text();
    std::optional<QString> stored;
    try {
        stored = store::rooms::readPassword(program_.store(), program_.server(), room);
    } catch (const store::StoreError& error) {
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
        return;
    }
    if (!stored) {
        // The password was taken off since the room was looked up: the user is told, nothing counted.
        program_.dialogs().message(noPasswordFile.arg(room), ui::Buttons::Ok, ui::Icon::Information);
        ui::handBack(this, &program_.login());
        return;
    }
    const bool administrator = program_.login().Label1->text() == Login::administratorWelcome;
    switch (attempts_.attempt(room, PW->text(), *stored, administrator)) {
    case engine::RoomPasswordAttempts::Outcome::Right:
        program_.login().showRoom(room);
        ui::handBack(this, &program_.login());
        return;
    case engine::RoomPasswordAttempts::Outcome::Wrong:
        addpoint(*stored, administrator);
        return;
    case engine::RoomPasswordAttempts::Outcome::Blocking:
        dd();
        return;
    }
}

void EnterPW::addpoint(const QString& storedPassword, bool administrator)
{
    // An administrator is shown the password instead of being counted.
    if (administrator)
        PW->setText(storedPassword);
}

void EnterPW::dd()
{
    try {
        engine::blockUser(program_.store(), program_.server(), program_.loginName());
    } catch (const store::StoreError& error) {
        // The block could not be stored; the program still ends, as the note promises.
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
    }
    program_.end();
}

void EnterPW::Command2_Click()
{
    ui::handBack(this, &program_.login());
}

} // namespace startup
