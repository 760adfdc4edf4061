/*
 * Runs the room creation screen: offer shows it with a read-only room name, and the user sets an
 * optional password twice and chooses whether the room goes on the room list. OK checks the two
 * password boxes and the login nickname, then compares the passwords. Next, step2 validates the
 * name as a store key and checks whether the room has appeared meanwhile, optionally adds it to
 * the room list, and setup creates the room and an empty member list. Success, a lost race, cancel
 * and close all go back to the login screen through ui::handBack, and store errors in step2 and
 * what it calls are shown as critical messages.
 */
#include "startup/NewRoom.h"

#include "app/Program.h"
#include "startup/Login.h"
#include "store/Keys.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"

#include <QCheckBox>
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

const QString mismatch = QStringLiteral("Passwords do not match!");
// After creation the user is sent back to log in; this screen never enters the new room itself.
const QString created = QStringLiteral(
    "New room created!   Please login to the room from the login screen to access the new room");
const QString existsNow = QStringLiteral(
    "The room \"%1\" has just been created by someone else, so it was left as it is.   You can enter it "
    "from the login screen.");

} // namespace

NewRoom::NewRoom(app::Program& program) : program_(program)
{
    setObjectName(QStringLiteral("NewRoom"));
    setWindowTitle(QStringLiteral("Create New Room"));
    setStyleSheet(QStringLiteral("#NewRoom { background: rgb(236,238,246); }"
                                 "#Shape1 { background: white; border: 1px solid rgb(0,0,192); border-radius: 6px; }"));

    auto* Image1 = ui::decoration(this, QStringLiteral("Image1"), ui::pictures::banner(560, 56, QStringLiteral("Parlo")), {});
    Image1->setFixedHeight(56);
    auto* Image3 = ui::decoration(this, QStringLiteral("Image3"), ui::pictures::newRoom(44), {});
    Image3->setFixedSize(44, 44);
    Cap = ui::label(this, QStringLiteral("Cap"), QStringLiteral("Create New Room"));
    QFont capFont = Cap->font();
    capFont.setBold(true);
    capFont.setPointSizeF(capFont.pointSizeF() * 1.5);
    Cap->setFont(capFont);
    Label1 = ui::label(this, QStringLiteral("Label1"),
                       QStringLiteral("Please complete this form to create the new room."));

    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Label2 = ui::label(Shape1, QStringLiteral("Label2"), QStringLiteral("Enter the name of the new room:"));
    RoomName = new QLineEdit(Shape1);
    RoomName->setObjectName(QStringLiteral("RoomName"));
    // The name comes only from offer, that is, from the login screen's room choice.
    RoomName->setReadOnly(true);
    CheckBox1 = new QCheckBox(
        QStringLiteral("Add this room to the list of available rooms, shown when Parlo is started."), Shape1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts checked, and offer does not reset it, so it keeps whatever state it was last
    // left in.
    CheckBox1->setChecked(true);
    auto* Line1 = new QFrame(Shape1);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setStyleSheet(QStringLiteral("color: rgb(255,128,0);"));
    Label3 = ui::label(Shape1, QStringLiteral("Label3"),
                       QStringLiteral("Enter a password for this chatroom (optional)"));
    PW1 = new ui::MaskedLineEdit(Shape1);
    PW1->setObjectName(QStringLiteral("PW1"));
    Label4 = ui::label(Shape1, QStringLiteral("Label4"), QStringLiteral("Confirm to ensure correct spelling"));
    PW2 = new ui::MaskedLineEdit(Shape1);
    PW2->setObjectName(QStringLiteral("PW2"));
    Label2->setBuddy(RoomName);
    Label3->setBuddy(PW1);
    Label4->setBuddy(PW2);

    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* b : {Command1, Command2})
        b->setMinimumSize(88, 30);

    auto* Image4 = ui::decoration(this, QStringLiteral("Image4"), ui::pictures::padlock(28), {});
    Image4->setFixedSize(28, 28);
    auto* Image5 = ui::decoration(this, QStringLiteral("Image5"), ui::pictures::bottomBand(560, 6), {});
    Image5->setFixedHeight(6);

    auto* heading = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(Cap);
    texts->addWidget(Label1);
    heading->addLayout(texts, 1);
    heading->addWidget(Image3);

    auto* form = new QGridLayout(Shape1);
    form->setContentsMargins(14, 12, 14, 12);
    form->addWidget(Label2, 0, 0, 1, 2);
    form->addWidget(RoomName, 1, 0, 1, 2);
    form->addWidget(CheckBox1, 2, 0, 1, 2);
    form->addWidget(Line1, 3, 0, 1, 2);
    form->addWidget(Label3, 4, 0, 1, 2);
    form->addWidget(PW1, 5, 0);
    // The padlock spans the two rows between the password boxes.
    form->addWidget(Image4, 5, 1, 2, 1, Qt::AlignCenter);
    form->addWidget(Label4, 6, 0);
    form->addWidget(PW2, 7, 0);
    form->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 12);
    body->addLayout(heading);
    body->addWidget(Shape1);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Image1);
    outer->addLayout(body);
    outer->addStretch(1);
    outer->addWidget(Image5);
    // The window takes the size its contents ask for: the check box caption sets the width.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    ui::setTabOrder({RoomName, CheckBox1, PW1, PW2, Command1, Command2});

    ui::connectProcedure(program_.oneThread(), Command1, &QPushButton::clicked, this, &NewRoom::Command1_Click);
    ui::connectProcedure(program_.oneThread(), Command2, &QPushButton::clicked, this, &NewRoom::Command2_Click);
    // Return in any box creates the room; Escape cancels, as in a dialog.
    for (QLineEdit* box : {RoomName, PW1, PW2})
        connect(box, &QLineEdit::returnPressed, Command1, &QPushButton::click);
    // Escape presses Cancel, so it takes the same hand-back path as a click.
    ui::pressOnEscape(this, Command2);
}

void NewRoom::offer(const QString& room)
{
    RoomName->setText(room);
    ui::present(this);
}

void NewRoom::closeEvent(QCloseEvent* event)
{
    // The close is refused, and Cancel runs under the guard instead; during other work the close
    // is dropped.
    event->ignore();
    if (program_.oneThread().busy())
        return;
    ui::OneThread::Scope scope(program_.oneThread());
    Command2_Click();
}

void NewRoom::Command1_Click()
{
    ui::Dialogs& dialogs = program_.dialogs();
    // The checks run in order, and the first refusal shown stops the rest. The nickname is checked
    // because createRoom is given program_.nickname().
    if (dialogs.refused(store::text::oneLineProblem(PW1->text(), QStringLiteral("room password"))) ||
        dialogs.refused(store::text::oneLineProblem(PW2->text(), QStringLiteral("password confirmation"))) ||
        program_.login().refusesNickname())
        return;
    // Two empty boxes match, so creation goes on with an empty password.
    if (PW1->text() != PW2->text()) {
        program_.dialogs().message(mismatch, ui::Buttons::Ok, ui::Icon::None);
        return;
    }
    step2();
}

void NewRoom::step2()
{
    store::Store& store = program_.store();
    // The server comes from program_.server(), not from the login screen's Server box.
    const QString server = program_.server();
    const QString room = RoomName->text();
    try {
        // A name the store refuses is refused before anything is written, the room list included.
        store::checkKey(room, store::KeyKind::RoomName);
        // Someone may have created the room since it was looked up: their conversation stays.
        if (store::rooms::roomExists(store, server, room)) {
            program_.dialogs().message(existsNow.arg(room), ui::Buttons::Ok, ui::Icon::Information);
            ui::handBack(this, &program_.login());
            return;
        }
        // With the box checked, the list entry is written first and setup runs after it; without
        // the box, setup runs alone.
        if (CheckBox1->isChecked())
            add2list();
        else
            setup();
    } catch (const store::StoreError& error) {
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
    }
}

void NewRoom::add2list()
{
    store::rooms::addToRoomList(program_.store(), program_.server(), RoomName->text());
    setup();
}

void NewRoom::setup()
{
    store::Store& store = program_.store();
    const QString server = program_.server();
    const QString room = RoomName->text();
    // A false result from createRoom means the room was there by then. The user gets the same
    // message as in step2, and nothing more is written.
    if (!store::rooms::createRoom(store, server, room, program_.nickname(), PW1->text())) {
        program_.dialogs().message(existsNow.arg(room), ui::Buttons::Ok, ui::Icon::Information);
        ui::handBack(this, &program_.login());
        return;
    }
    // The empty member list lets Login::showRoom find the file and join the user on the first
    // entry.
    store.write(store::paths::memberList(server, room), store::rooms::emptyListBytes());
    program_.dialogs().message(created, ui::Buttons::Ok, ui::Icon::Information);
    ui::handBack(this, &program_.login());
}

void NewRoom::Command2_Click()
{
    // Cancel writes nothing and goes straight back to the login screen.
    ui::handBack(this, &program_.login());
}

} // namespace startup
