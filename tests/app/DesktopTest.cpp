/*
 * Checks desktop integration: that the built-in application icon comes in each listed size, that
 * presentToDesktop gives new windows that icon and sets the desktop file name, and that
 * bringToFront restores and activates the visible windows it is given, skips null and hidden ones,
 * and leaves an open modal dialog in front.
 */
#include "app/Desktop.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(Desktop, TheIconIsBuiltInInEverySize)
{
    const QIcon icon = app::applicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    }
}

TEST(Desktop, EveryWindowShowsTheIcon)
{
    app::presentToDesktop();
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("parlo"));
}

bool becomesActive(QWidget& window)
{
    // Polls up to 100 times, processing events for at most 10 ms each time, about a second in all.
    for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return QApplication::activeWindow() == &window;
}

TEST(Desktop, BringsTheVisibleWindowsToTheFront)
{
    QWidget signIn, room, hidden, elsewhere;
    signIn.show();
    room.showMinimized();
    elsewhere.show();
    ASSERT_TRUE(becomesActive(elsewhere));

    // Room, the last visible window listed, is expected to end up active.
    app::bringToFront({&signIn, nullptr, &hidden, &room});
    EXPECT_FALSE(room.isMinimized());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(becomesActive(room));

    // A modal dialog that is open stays in front of its screens.
    QDialog question(&signIn);
    question.setModal(true);
    question.show();
    elsewhere.activateWindow();
    app::bringToFront({&signIn, &room});
    EXPECT_TRUE(becomesActive(question));
}

} // namespace
