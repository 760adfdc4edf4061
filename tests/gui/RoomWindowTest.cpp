#include "GuiFixture.h"

#include "platform/Locations.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

namespace {

// The room window: drawn for its smallest size, growing with the user, and left as the user left it.
class RoomWindowTest : public GuiTest {
protected:
    std::unique_ptr<Client> inLobby()
    {
        auto ann = client("ann");
        ann->start();
        ann->enter("Ann", "Lobby");
        return ann;
    }

    QRect box(Client& client, const QString& name) { return client.chat().findChild<QWidget*>(name)->geometry(); }

    QString windowSettings(const Client& client) const { return platform::windowSettingsPath(client.settingsPath); }
};

const QSize drawn(610, 451);

// Where each control is drawn at the smallest size.
const struct {
    const char* name;
    QRect box;
} drawnBoxes[] = {
    {"Image1", {0, 0, 610, 84}},         {"Image4", {0, 444, 610, 7}},       {"Shape1", {32, 82, 561, 286}},
    {"Label2", {8, 0, 209, 49}},         {"RoomName", {444, 27, 85, 52}},    {"Said", {40, 88, 417, 273}},
    {"UsrList", {464, 92, 121, 264}},    {"Label1", {40, 368, 153, 17}},     {"Say", {40, 384, 353, 21}},
    {"CommandButton1", {400, 376, 73, 40}}, {"Leave", {480, 376, 105, 41}}, {"CommandButton2", {304, 416, 89, 25}},
    {"AgentSelect", {88, 416, 209, 25}}, {"EVoice", {400, 420, 120, 22}},
};

TEST_F(RoomWindowTest, GrowsWithTheTranscriptAndMembersWhileTheControlsBelowStayAtTheBottom)
{
    makeRoom("Lobby", "Ann");
    auto ann = inLobby();
    room::Chat& chat = ann->chat();
    ASSERT_TRUE(chat.isVisible());
    EXPECT_EQ(chat.size(), drawn);
    EXPECT_EQ(chat.minimumSize(), drawn);
    EXPECT_TRUE(chat.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const auto& c : drawnBoxes)
        EXPECT_EQ(box(*ann, c.name), c.box) << c.name;

    // The status line is cut to its width, and shows more of a long report as it grows.
    chat.showAccessCheckTrouble(QString("The share does not answer. ").repeated(6));
    const QString cut = chat.Status->text();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();

    chat.resize(1000, 700);
    EXPECT_GT(chat.Status->text().size(), cut.size());
    const int wider = 1000 - 610;
    const int taller = 700 - 451;
    const QRect said = chat.Said->geometry();
    const QRect members = chat.UsrList->geometry();
    EXPECT_EQ(said.topLeft(), QPoint(40, 88));
    EXPECT_EQ(said.height(), 273 + taller);
    EXPECT_EQ(members.height(), 264 + taller);
    EXPECT_GT(said.width(), 417 + wider / 2);
    EXPECT_GT(members.width(), 121);
    EXPECT_EQ(said.width() + members.width(), 417 + 121 + wider);
    // Side by side, inside the frame, as drawn.
    EXPECT_EQ(members.left() - said.right(), 464 - (40 + 417 - 1));
    EXPECT_EQ(members.right(), chat.width() - 610 + 584);
    EXPECT_TRUE(box(*ann, "Shape1").contains(said.united(members)));
    EXPECT_EQ(box(*ann, "Image1").width(), 1000);
    EXPECT_EQ(box(*ann, "Label2"), QRect(8, 0, 209, 49));
    // Below the boxes: the same size, the same distance from the bottom, left of the room name's
    // column or under it.
    for (const char* name : {"Label1", "Say", "CommandButton1", "Leave", "CommandButton2", "AgentSelect", "EVoice"}) {
        SCOPED_TRACE(name);
        const QRect now = box(*ann, name);
        const auto drawnBox = std::find_if(std::begin(drawnBoxes), std::end(drawnBoxes),
                                           [&](const auto& c) { return QLatin1String(c.name) == QLatin1String(name); })
                                  ->box;
        EXPECT_EQ(now.height(), drawnBox.height());
        EXPECT_EQ(chat.height() - now.top(), 451 - drawnBox.top());
        EXPECT_GT(now.top(), said.bottom());
        if (QLatin1String(name) != QLatin1String("Say")) {
            EXPECT_EQ(now.width(), drawnBox.width());
        }
    }
    EXPECT_EQ(box(*ann, "Leave").right(), members.right());
    EXPECT_GT(chat.Say->width(), 353);
    EXPECT_LT(chat.Say->geometry().right(), chat.CommandButton1->x());

    // Back to the smallest size, everything is where it was drawn; smaller than that it does not go.
    chat.resize(300, 200);
    EXPECT_EQ(chat.size(), drawn);
    for (const auto& c : drawnBoxes)
        EXPECT_EQ(box(*ann, c.name), c.box) << c.name;
}

TEST_F(RoomWindowTest, AnAdministratorsClearButtonStaysBelowTheGrowingMemberList)
{
    makeRoom("Lobby", "Ann");
    auto ann = inLobby();
    room::Chat& chat = ann->chat();
    chat.showAdministratorControls();
    for (const QSize size : {drawn, QSize(1000, 700), drawn}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        chat.resize(size);
        const QRect members = chat.UsrList->geometry();
        const QRect clear = chat.Clear->geometry();
        EXPECT_EQ(members.height(), 199 + size.height() - 451);
        EXPECT_GT(clear.top(), members.bottom());
        EXPECT_EQ(clear.size(), QSize(108, 58));
        EXPECT_LE(clear.right(), members.right());
        EXPECT_GT(chat.CommandButton1->y(), clear.top());
    }
}

// The window comes back at the size, and maximised or not, as the user left it, also after a
// restart; the local settings file keeps holding the server path alone.
TEST_F(RoomWindowTest, TheSizeAndMaximisedStateAreKeptInTheUsersWindowSettings)
{
    makeRoom("Lobby", "Ann");
    QString settingsPath;
    {
        auto ann = inLobby();
        settingsPath = ann->settingsPath;
        ann->chat().resize(700, 520);
        ann->chat().Leave->click();
        ann->enter("Ann", "Lobby");
        EXPECT_EQ(ann->chat().size(), QSize(700, 520));
        ann->chat().showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ann->chat().isMaximized(); }));
        ann->chat().CommandButton2->click();
        EXPECT_TRUE(ann->ended());
    }
    EXPECT_EQ(QFileInfo(platform::windowSettingsPath(settingsPath)).absolutePath(), QFileInfo(settingsPath).absolutePath());
    QFile local(settingsPath);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll(), root().toUtf8());

    {
        auto ann = inLobby();
        EXPECT_TRUE(ann->chat().isMaximized());
        ann->chat().showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ann->chat().isMaximized(); }));
        EXPECT_EQ(ann->chat().size(), QSize(700, 520));
        ann->chat().Leave->click();
    }
    auto ann = inLobby();
    EXPECT_FALSE(ann->chat().isMaximized());
    EXPECT_EQ(ann->chat().size(), QSize(700, 520));
}

// A kept size the window cannot take (edited by hand, or from a larger screen) is brought within it.
TEST_F(RoomWindowTest, AKeptSizeIsBroughtWithinTheSmallestSizeAndTheScreen)
{
    makeRoom("Lobby", "Ann");
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    const struct {
        const char* line;
        QSize expected;
    } cases[] = {
        {"Size=@Size(100 80)", drawn},
        {"Size=@Size(100 900)", {610, std::min(900, screen.height())}},
        {"Size=@Size(99999 99999)", screen.expandedTo(drawn)},
        {"Size=@Size(-5 -5)", drawn},
        {"Size=wide", drawn},
        {"Size=@Size(700 500)", {700, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString path = platform::windowSettingsPath(homeDir_.path() + "/ann/Parlo.ini");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Room]\n") + c.line + "\n");
        file.close();
        auto ann = inLobby();
        EXPECT_EQ(ann->chat().size(), c.expected);
        ann->chat().Leave->click();
    }
}

// The boxes that scroll take the desktop's font, and follow it when it changes; the captions keep
// the font they are drawn for.
TEST_F(RoomWindowTest, TheTranscriptMembersAndInputFollowTheDesktopsFont)
{
    makeRoom("Lobby", "Ann");
    const QFont desktop = QApplication::font();
    auto ann = inLobby();
    room::Chat& chat = ann->chat();
    const QFont caption = chat.Label1->font();
    for (const qreal points : {desktop.pointSizeF(), 14.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        QApplication::processEvents();
        for (QWidget* box : std::initializer_list<QWidget*>{chat.Said, chat.UsrList, chat.Say})
            EXPECT_EQ(box->font().pointSizeF(), points) << box->objectName().toStdString();
        EXPECT_EQ(chat.Label1->font(), caption);
    }
    QApplication::setFont(desktop);
}

} // namespace
