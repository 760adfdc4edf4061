// Draws a character window, talking, into a PNG, to look at how it appears on a desktop. For a
// binary character file an animation and a time into it may follow: the window then shows that
// frame (words "" for none).
#include "agent/CharacterFile.h"
#include "agent/CharacterWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file.acs> <out.png> [words] [animation] [ms into it]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    agent::CharacterLook look;
    QString error;
    if (!agent::CharacterFile::read(path, &look, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    agent::CharacterWindow window(QFileInfo(path).completeBaseName(), look);
    const QString words = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Ann -- hello");
    if (agent::AnimationPlayer* player = window.player()) {
        window.appear();
        player->advance(2000);  // past the showing and the greeting, before any idling
        if (argc > 4) {
            player->play(QString::fromLocal8Bit(argv[4]));
            player->advance(argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 0);
        }
    }
    if (!words.isEmpty()) {
        window.startTalking(words);
        if (agent::AnimationPlayer* player = window.player()) {
            player->advance(1000);  // into the speaking animation
            player->setMouth(character::Mouth::WideOpen3);
        }
    }
    QCoreApplication::processEvents();
    // On a light desktop-like background, as a person would see it.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xd5, 0xdd, 0xe6));
    QPainter painter(&image);
    // The window's own picture, not render(): that starts at the top of the window's outline.
    painter.drawImage(0, 0, window.picture());
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
