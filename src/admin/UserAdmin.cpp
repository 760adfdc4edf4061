/*
 * Builds and runs the fixed-layout user administration window. The constructor places every widget
 * at a fixed position, styles it through object names and wires the buttons and the list. All data
 * goes through administration_, a UserAdministration over the program's store. setUsersFolder
 * points it at the server in force and fills UsrLst, and a click on a name loads that user's
 * Choices into the Advanced Settings frame. Save Changes writes the frame's state back to the
 * loaded record, while Add and Remove change the set of records, re-read the list and drop the
 * loaded record. The handlers catch StoreError from their store calls and show its message in a
 * critical message box.
 */
#include "admin/UserAdmin.h"

#include "app/Program.h"
#include "store/StoreError.h"
#include "ui/AdminPictures.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/FileList.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace admin {

namespace {

// Prompt and title of the input box that CommandButton1_Click asks for the new user name with.
const QString registerPrompt = QStringLiteral("Please enter the user name of the new user.");
const QString registerTitle = QStringLiteral("Parlo - Register User");

// A push button whose face is a picture with its words; the words are its accessible name too.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QPixmap& face, const QString& words,
                           const QRect& geometry)
{
    auto* button = ui::placed(new QPushButton(parent), name, geometry);
    // The icon size is set to the picture's own size so the face is not shrunk to the style's
    // default icon size.
    button->setIcon(QIcon(face));
    button->setIconSize(face.size());
    // The face carries no text of its own, so the words are given to screen readers and the
    // tooltip instead.
    button->setAccessibleName(words);
    button->setToolTip(words);
    return button;
}

} // namespace

UserAdmin::UserAdmin(app::Program& program)
    : program_(program), services_(program.services()), administration_(services_.store())
{
    setObjectName(QStringLiteral("UserAdmin"));
    setWindowTitle(QStringLiteral("Parlo User Administration"));
    // With setFixedSize below, the window cannot be resized, and the title bar offers only the
    // close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(660, 486);
    setFont(ui::dialogFont(8.25, false));
    // The selectors match object names, so each name passed to ui::placed must agree with this
    // sheet. "ui--FileList" is how a style sheet writes the namespaced class ui::FileList. The
    // ":disabled" rules make the frame look dimmed while no record is loaded.
    setStyleSheet(QStringLiteral(
        "#UserAdmin { background: rgb(200,200,200); }"
        "QLabel#Label1, QLabel#Label3, QLabel#Label4 { color: white; background: transparent; }"
        "QLabel#Label2 { color: rgb(255,255,0); background: transparent; }"
        "QGroupBox#Frame1 { background: rgb(0,0,128); border: 2px solid rgb(255,128,0); border-radius: 6px;"
        "  margin-top: 9px; padding-top: 6px; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; color: rgb(255,255,0);"
        "  background: rgb(0,0,128); }"
        "QGroupBox#Frame1::title:disabled { color: rgb(170,170,90); }"
        "#Frame1 QLabel { color: white; }"
        "#Frame1 QLabel:disabled { color: rgb(140,140,190); }"
        "#Line1 { color: rgb(255,128,0); }"
        "ui--FileList#UsrLst { background: rgb(255,255,192); color: rgb(0,0,255); }"
        "QLineEdit#DefaultNick { background: rgb(255,204,153); color: black; }"
        "QLineEdit#DefaultNick:disabled { background: rgb(220,200,180); color: rgb(90,90,90); }"));

    // The artwork bands: along the top with the title, along the bottom under the buttons.
    ui::decoration(this, QStringLiteral("Image1"), ui::pictures::userAdminTop(660, 132), {0, 0, 660, 132});
    // The bottom band runs from y 404 to 486, the window's full height, and the gear sits in its
    // lower right corner.
    ui::decoration(this, QStringLiteral("Image3"), ui::pictures::bottomBand(660, 82), {0, 404, 660, 82});
    ui::decoration(this, QStringLiteral("Image5"), ui::pictures::gear(28), {620, 446, 28, 28});

    Label1 = ui::placed(new QLabel(QStringLiteral("User Administration"), this), QStringLiteral("Label1"),
                        {16, 8, 420, 30});
    Label1->setFont(ui::dialogFont(15, true));
    Label2 = ui::placed(new QLabel(QStringLiteral("Welcome to the Parlo User Administration Feature.   If you are using "
                                                  "this program as part of the Orvane Network Suite, please see the user "
                                                  "manual for more deails on extra features."),
                                   this),
                        QStringLiteral("Label2"), {16, 40, 470, 48});
    Label2->setWordWrap(true);
    Label3 = ui::placed(new QLabel(QStringLiteral("Please select a user from the list below:"), this),
                        QStringLiteral("Label3"), {16, 104, 230, 20});
    Label4 = ui::placed(new QLabel(QStringLiteral("Change settings for the selected user by clicking buttons below or "
                                                  "editing them in the frame below."),
                                   this),
                        QStringLiteral("Label4"), {256, 94, 388, 34});
    Label4->setWordWrap(true);

    UsrLst = ui::placed(new ui::FileList(this), QStringLiteral("UsrLst"), {16, 142, 226, 250});
    UsrLst->setAccessibleName(QStringLiteral("Users"));
    Label3->setBuddy(UsrLst);

    Frame1 = ui::placed(new QGroupBox(QStringLiteral("Advanced Settings"), this), QStringLiteral("Frame1"),
                        {254, 136, 390, 256});
    Label5 = ui::placed(new QLabel(QStringLiteral("Access Rights:"), Frame1), QStringLiteral("Label5"), {14, 22, 200, 18});
    // Full, NoNick and Disable share Frame1 as parent, so as auto-exclusive radio buttons checking
    // one unchecks the others. The & marks give them the Alt shortcuts E, N and C.
    Full = ui::placed(new QRadioButton(QStringLiteral("&Enable full access and allow user to create own nickname"), Frame1),
                      QStringLiteral("Full"), {14, 42, 370, 20});
    NoNick = ui::placed(new QRadioButton(QStringLiteral("Enable full access, but set unchangable &nickname to:"), Frame1),
                        QStringLiteral("NoNick"), {14, 64, 370, 20});
    // DefaultNick starts disabled; the toggled connection at the end of the constructor enables it
    // only while NoNick is checked.
    DefaultNick = ui::placed(new QLineEdit(Frame1), QStringLiteral("DefaultNick"), {36, 86, 200, 22});
    DefaultNick->setAccessibleName(QStringLiteral("Fixed nickname"));
    DefaultNick->setEnabled(false);
    Disable = ui::placed(new QRadioButton(QStringLiteral("&Completely disable access to Parlo"), Frame1),
                         QStringLiteral("Disable"), {14, 114, 370, 20});
    Line1 = ui::placed(new QFrame(Frame1), QStringLiteral("Line1"), {14, 140, 362, 3});
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    CheckBox1 = ui::placed(new QCheckBox(QStringLiteral("Allow user to use Microsoft Agent Characters"), Frame1),
                           QStringLiteral("CheckBox1"), {14, 150, 370, 20});
    CheckBox2 = ui::placed(new QCheckBox(QStringLiteral("Allow user to access Administration feature"), Frame1),
                           QStringLiteral("CheckBox2"), {14, 172, 370, 20});
    CommandButton4 = pictureButton(Frame1, QStringLiteral("CommandButton4"), ui::pictures::saveChangesFace(),
                                   QStringLiteral("Save Changes"), {230, 198, 146, 48});
    // White captions on the dark frame; the option marks keep their dark ink on white.
    QPalette onFrame = Full->palette();
    onFrame.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    onFrame.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    onFrame.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 190));
    for (QWidget* option : std::initializer_list<QWidget*>{Full, NoNick, Disable, CheckBox1, CheckBox2})
        option->setPalette(onFrame);
    // Disabling the group box also disables every control inside it, Save Changes included, until
    // UsrLst_Click loads a record.
    Frame1->setEnabled(false);

    CommandButton1 = pictureButton(this, QStringLiteral("CommandButton1"), ui::pictures::addUserFace(),
                                   QStringLiteral("Add User"), {16, 418, 146, 50});
    CommandButton2 = pictureButton(this, QStringLiteral("CommandButton2"), ui::pictures::removeUserFace(),
                                   QStringLiteral("Remove User"), {170, 418, 146, 50});
    // Remove stays off until a name is clicked in the list.
    CommandButton2->setEnabled(false);
    Command1 = ui::placed(new QPushButton(QStringLiteral("&Exit and Return to Chatroom"), this), QStringLiteral("Command1"),
                          {396, 428, 212, 32});

    ui::setTabOrder({UsrLst, Full, NoNick, DefaultNick, Disable, CheckBox1, CheckBox2, CommandButton4,
                     CommandButton1, CommandButton2, Command1});

    ui::connectProcedure(services_.oneThread(), UsrLst, &ui::FileList::entryClicked, this, &UserAdmin::UsrLst_Click);
    ui::connectProcedure(services_.oneThread(), CommandButton1, &QPushButton::clicked, this, &UserAdmin::CommandButton1_Click);
    ui::connectProcedure(services_.oneThread(), CommandButton2, &QPushButton::clicked, this, &UserAdmin::CommandButton2_Click);
    ui::connectProcedure(services_.oneThread(), CommandButton4, &QPushButton::clicked, this, &UserAdmin::CommandButton4_Click);
    ui::connectProcedure(services_.oneThread(), Command1, &QPushButton::clicked, this, &UserAdmin::Command1_Click);
    // Escape presses Exit, which only hides the window.
    ui::pressOnEscape(this, Command1);

    // The fixed nickname can be typed only while NoNick is chosen; it keeps its text otherwise.
    connect(NoNick, &QRadioButton::toggled, DefaultNick, &QLineEdit::setEnabled);
}

void UserAdmin::showScreen()
{
    ui::present(this);
}

void UserAdmin::report(const QString& message)
{
    // Every store failure is shown the same way: a critical box with only an OK button.
    program_.dialogs().message(message, ui::Buttons::Ok, ui::Icon::Critical);
}

void UserAdmin::setUsersFolder()
{
    // The folder is set before the read, so the list always comes from the server in force at this
    // call.
    administration_.setUsersFolder(program_.server());
    readUsrLst();
}

void UserAdmin::forgetRecord()
{
    // After this, CommandButton4_Click finds no record and writes nothing until another name is
    // clicked.
    Frame1->setEnabled(false);
    administration_.forgetRecord();
}

void UserAdmin::readUsrLst()
{
    // Clearing first is what keeps the previous server's names from surviving when users() throws.
    UsrLst->setNames({});
    try {
        UsrLst->setNames(administration_.users());
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void UserAdmin::UsrLst_Click()
{
    // A click that leaves no name selected changes nothing.
    const QString name = UsrLst->selectedName();
    if (name.isEmpty())
        return;
    // Remove is enabled before the load, so it stays usable even when the record cannot be read;
    // it acts on the selected name, not on the loaded record.
    CommandButton2->setEnabled(true);
    engine::UserAdministration::Choices choices;
    try {
        choices = administration_.load(program_.server(), name);
    } catch (const store::StoreError& error) {
        // On a failed load the previous user's record is dropped too, so Save Changes cannot write
        // that user's settings while another name is selected.
        forgetRecord();
        report(error.message());
        return;
    }
    Frame1->setEnabled(true);
    // Only NoNick fills the nickname box; for Full or Disable the box keeps its earlier text and
    // is disabled through NoNick's toggled signal.
    switch (choices.option) {
    case engine::UserAdministration::AccessOption::Full:
        Full->setChecked(true);
        break;
    case engine::UserAdministration::AccessOption::Disable:
        Disable->setChecked(true);
        break;
    case engine::UserAdministration::AccessOption::NoNick:
        DefaultNick->setText(choices.defaultNick);
        NoNick->setChecked(true);
        break;
    }
    CheckBox2->setChecked(choices.administration);
    CheckBox1->setChecked(choices.agents);
}

void UserAdmin::CommandButton1_Click()
{
    // The name the user typed; a cancelled box returns it empty.
    const QString name = program_.dialogs().input(registerPrompt, registerTitle);
    // An empty answer, as a cancelled box gives, names nobody.
    if (name.isEmpty())
        return;
    // The name must pass userNameProblem and the dialogs' refused check; a refusal ends the click
    // before anything is written.
    if (program_.dialogs().refused(engine::UserAdministration::userNameProblem(name)))
        return;
    try {
        administration_.add(program_.server(), name);
    } catch (const store::StoreError& error) {
        report(error.message());
        return;
    }
    // The new user is not selected after the re-read, so the frame stays disabled until a name is
    // clicked.
    readUsrLst();
    forgetRecord();
}

void UserAdmin::CommandButton2_Click()
{
    // Removal acts on whatever name the list shows as selected.
    const QString name = UsrLst->selectedName();
    if (name.isEmpty())
        return;
    try {
        administration_.remove(program_.server(), name);
    } catch (const store::StoreError& error) {
        report(error.message());
        return;
    }
    readUsrLst();
    forgetRecord();
}

void UserAdmin::CommandButton4_Click()
{
    // Right after Add, Remove or a failed load there is no record, and the click does nothing.
    if (!administration_.hasRecord())
        return;
    // The fixed nickname is checked only while it is chosen.
    if (NoNick->isChecked() &&
        program_.dialogs().refused(engine::UserAdministration::fixedNicknameProblem(DefaultNick->text())))
        return;
    // The box is rewritten in the saved form for every option, so after saving it shows exactly
    // what went to the file.
    DefaultNick->setText(engine::UserAdministration::fixedNicknameAsWritten(DefaultNick->text()));
    engine::UserAdministration::Choices choices;
    // Full, then NoNick, then anything else; with none of the three checked, the choice falls to
    // Disable.
    choices.option = Full->isChecked()     ? engine::UserAdministration::AccessOption::Full
                     : NoNick->isChecked() ? engine::UserAdministration::AccessOption::NoNick
                                           : engine::UserAdministration::AccessOption::Disable;
    // The nickname is saved whichever option is chosen, so a fixed nickname is kept when a user is
    // switched to Full and back.
    choices.defaultNick = DefaultNick->text();
    choices.administration = CheckBox2->isChecked();
    choices.agents = CheckBox1->isChecked();
    try {
        // save is given no user name; which record it writes is whatever administration_ last
        // loaded.
        administration_.save(program_.server(), choices);
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void UserAdmin::Command1_Click()
{
    // Exit only hides the window; the list and the loaded record remain for the next showScreen.
    hide();
}

} // namespace admin
