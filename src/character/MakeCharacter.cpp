// Makes one of our characters in the binary character format from its source: a few lines of
// text that give its names, voice and colours (share/characters/source), and the figure drawn
// here in those colours, pose by pose.
//
//   parlo-make-character <source.character> <out.acs>
#include "character/CharacterWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

using namespace character;

// Every figure image is this square, and the character's width and height are set to the same
// value.
constexpr int side = 128;
// Every image starts filled with this colour. It is palette entry 0, which `main` makes the
// transparent index.
constexpr QRgb seeThrough = qRgb(255, 0, 255);

struct Colours {
    QColor body, belly, accent, balloon;
};

// One pose of the figure.
struct Pose {
    qreal rise = 0;       // pixels up from standing
    qreal wing = 0;       // wing lift, degrees
    qreal lean = 0;       // degrees to the right
    qreal look = 0;       // pupils: -1 left, 1 right
    bool blink = false;
    bool withMouth = true;  // false: the mouth is left to an overlay
};

QColor ink() { return QColor(0x26, 0x2b, 0x33); }

// Palettes hold few colours: the figure is drawn without blending, each colour exact.
QList<QRgb> paletteFor(const Colours& c)
{
    return {seeThrough,           c.body.rgb(),         c.body.darker(125).rgb(), c.body.darker(150).rgb(),
            c.belly.rgb(),        c.accent.rgb(),       c.accent.darker(130).rgb(), ink().rgb(),
            qRgb(255, 255, 255),  qRgb(0x7a, 0x1f, 0x2b), qRgb(0xf0, 0x7a, 0x8a),  qRgb(0xf5, 0x9c, 0xa6)};
}

// No shape and Closed both draw the same arc, 140° long starting at 200° (QPainter angles are in
// sixteenths of a degree). Every other shape is a dark ellipse sized per shape, with a lighter
// ellipse in its lower half.
void drawMouth(QPainter& p, QPointF at, std::optional<Mouth> mouth)
{
    if (!mouth || *mouth == Mouth::Closed) {
        p.setPen(QPen(ink(), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at.x() - 8, at.y() - 5, 16, 10), 200 * 16, 140 * 16);
        return;
    }
    qreal open = 0;
    qreal width = 8;
    switch (*mouth) {
    case Mouth::WideOpen1: open = 5; break;
    case Mouth::WideOpen2: open = 7; break;
    case Mouth::WideOpen3: open = 8; width = 9; break;
    case Mouth::WideOpen4: open = 9; width = 10; break;
    case Mouth::Medium: open = 4; width = 7; break;
    case Mouth::Narrow: open = 5; width = 4; break;
    case Mouth::Closed: break;
    }
    p.setPen(QPen(ink(), 1.5));
    p.setBrush(QColor(0x7a, 0x1f, 0x2b));
    p.drawEllipse(at + QPointF(0, 2), width, open);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x7a, 0x8a));
    p.drawEllipse(at + QPointF(0, 2 + open * 0.5), width * 0.55, open * 0.35);
}

// The mouth sits 6 pixels below the body centre and moves with `rise`, so overlays line up with
// each pose.
QPointF mouthPoint(const Pose& pose) { return QPointF(64, 78 - pose.rise); }

// Parts are painted back to front (feet, wings, crest, body, belly, eyes, cheeks, mouth), so later
// ones cover earlier ones. `lean` rotates the whole figure about (64, 120), near the feet. A
// negative rise, as in Show and Hide, moves the body down toward and past the bottom edge, while
// the feet stay at y 118.
QImage drawFigure(const Colours& c, const Pose& pose)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(seeThrough);
    QPainter p(&image);
    const QPointF centre(64, 72 - pose.rise);
    const qreal rx = 46, ry = 44;
    p.translate(64, 120);
    p.rotate(pose.lean);
    p.translate(-64, -120);

    p.setPen(Qt::NoPen);
    p.setBrush(c.accent.darker(130));
    p.drawEllipse(QPointF(centre.x() - 18, 118), 12, 6);
    p.drawEllipse(QPointF(centre.x() + 18, 118), 12, 6);
    p.setBrush(c.body.darker(125));
    for (const int s : {-1, 1}) {
        p.save();
        p.translate(centre.x() + s * rx * 0.92, centre.y() + 6);
        // The sign of `s` mirrors the angle, so the two wings lift symmetrically.
        p.rotate(s * (25 + pose.wing));
        p.drawEllipse(QPointF(0, 0), 13, 24);
        p.restore();
    }
    p.setBrush(c.accent);
    for (const int s : {-1, 0, 1}) {
        p.save();
        p.translate(centre.x() + s * 8, centre.y() - ry + 6);
        p.rotate(s * 28);
        p.drawEllipse(QPointF(0, -9), 5, 11);
        p.restore();
    }
    p.setBrush(c.body);
    p.setPen(QPen(c.body.darker(150), 2));
    p.drawEllipse(centre, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(c.belly);
    p.drawEllipse(QPointF(centre.x(), centre.y() + ry * 0.4), rx * 0.6, ry * 0.48);
    for (const int s : {-1, 1}) {
        const QPointF eye(centre.x() + s * 16, centre.y() - 10);
        if (pose.blink) {
            p.setPen(QPen(ink(), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(eye + QPointF(-8, 0), eye + QPointF(8, 0));
            p.setPen(Qt::NoPen);
            continue;
        }
        p.setPen(QPen(ink(), 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(eye, 9, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(ink());
        // `look` shifts the pupil by up to 3.5 pixels to either side.
        p.drawEllipse(eye + QPointF(pose.look * 3.5, 2), 5, 6);
    }
    p.setBrush(QColor(0xf5, 0x9c, 0xa6));
    p.drawEllipse(QPointF(centre.x() - 30, centre.y() + 4), 6, 4);
    p.drawEllipse(QPointF(centre.x() + 30, centre.y() + 4), 6, 4);
    if (pose.withMouth)
        drawMouth(p, mouthPoint(pose), std::nullopt);
    return image;
}

// A mouth overlay: the mouth alone, on the see-through colour (speaking frames have none drawn).
QImage drawMouthPatch(Mouth mouth)
{
    QImage image(24, 22, QImage::Format_ARGB32);
    image.fill(seeThrough);
    QPainter p(&image);
    drawMouth(p, QPointF(12, 7), mouth);
    return image;
}

// Rows are stored bottom-up: drawn row y goes to row `height - 1 - y` of `pixels`, and any stride
// padding stays 0. Alpha is forced to opaque, and each distinct colour is matched once, by squared
// RGB distance, and cached. On a tie the lower palette index wins.
Image toIndexed(const QImage& drawn, const QList<QRgb>& palette)
{
    Image image;
    image.width = quint16(drawn.width());
    image.height = quint16(drawn.height());
    const int stride = Image::stride(drawn.width());
    image.pixels = QByteArray(qsizetype(stride) * drawn.height(), '\0');
    QHash<QRgb, int> nearest;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb colour = drawn.pixel(x, y) | 0xff000000;
            auto found = nearest.find(colour);
            if (found == nearest.end()) {
                int best = 0;
                int bestDistance = INT_MAX;
                for (int i = 0; i < palette.size(); ++i) {
                    const int dr = qRed(palette[i]) - qRed(colour), dg = qGreen(palette[i]) - qGreen(colour),
                              db = qBlue(palette[i]) - qBlue(colour);
                    if (dr * dr + dg * dg + db * db < bestDistance) {
                        bestDistance = dr * dr + dg * dg + db * db;
                        best = i;
                    }
                }
                found = nearest.insert(colour, best);
            }
            image.pixels[qsizetype(drawn.height() - 1 - y) * stride + x] = char(*found);
        }
    }
    return image;
}

// Collects the character's images and animations into `data`. Images are appended in order and
// referred to by index. `mouths()` must run before any speaking animation, because the overlays
// point at `mouthImages_`.
class Maker {
public:
    explicit Maker(const Colours& colours) : colours_(colours), palette_(paletteFor(colours)) {}

    quint32 image(const Pose& pose)
    {
        data.images.append(toIndexed(drawFigure(colours_, pose), palette_));
        return quint32(data.images.size() - 1);
    }
    // An animation of `poses`, each shown for its hundredths of a second; idle ones loop back to
    // their start now and then, and every frame leaves by the last.
    void animation(const QString& name, const QList<std::pair<Pose, int>>& poses, bool loops = false,
                   bool speaking = false)
    {
        Animation animation;
        animation.name = name;
        animation.transition = Transition::ExitBranches;
        for (qsizetype i = 0; i < poses.size(); ++i) {
            Frame frame;
            Pose pose = poses[i].first;
            pose.withMouth = !speaking;
            frame.images = {{image(pose), 0, 0}};
            frame.duration = quint16(poses[i].second);
            // Every frame but the last exits to the last frame, and the last has none: with five
            // poses, frames 0–3 exit to frame 4.
            frame.exitFrame = qint16(i + 1 < poses.size() ? poses.size() - 1 : -1);
            // A looping animation's last frame branches back to frame 0, with probability value
            // 60.
            if (loops && i + 1 == poses.size())
                frame.branches = {{0, 60}};
            if (speaking) {
                // Each speaking frame gets one overlay per mouth shape, all pointing at the
                // patches made by `mouths()`. This assumes the Mouth values run from 0 to
                // mouthCount − 1.
                for (int m = 0; m < mouthCount; ++m) {
                    const QPointF at = mouthPoint(pose);
                    frame.mouths.append({Mouth(m), false, quint16(mouthImages_ + m), qint16(at.x() - 12),
                                         qint16(at.y() - 7), 12, 11, {}});
                }
            }
            animation.frames.append(frame);
        }
        data.animations.append(animation);
    }
    void mouths()
    {
        mouthImages_ = int(data.images.size());
        for (int m = 0; m < mouthCount; ++m)
            data.images.append(toIndexed(drawMouthPatch(Mouth(m)), palette_));
    }

    CharacterData data;

private:
    Colours colours_;
    QList<QRgb> palette_;
    int mouthImages_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);  // drawing needs no display: run with the offscreen platform
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.character> <out.acs>\n", argv[0]);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(source.errorString()));
        return 1;
    }
    QHash<QString, QString> keys;
    // Only key=value lines are kept. Keys are trimmed and lower-cased, lines starting with ';' or
    // with '=' at the start are skipped, and a repeated key keeps its last value.
    for (const QString& line : QString::fromUtf8(source.readAll()).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith(';'))
            keys.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    // Only the balloon colour has a default. A missing body, belly or accent reads as an empty
    // string, which gives an invalid colour and so the error below.
    const Colours colours{QColor::fromString(keys.value("body")), QColor::fromString(keys.value("belly")),
                          QColor::fromString(keys.value("accent")), QColor::fromString(keys.value("balloon", "#fffdf2"))};
    if (!colours.body.isValid() || !colours.belly.isValid() || !colours.accent.isValid() || !colours.balloon.isValid()) {
        std::fprintf(stderr, "%s: Body, Belly, Accent and Balloon must be colours\n", argv[1]);
        return 1;
    }

    Maker maker(colours);
    CharacterData& data = maker.data;
    // A name-based UUID under the null namespace, so the same name always gives the same id.
    data.id = QUuid::createUuidV5(QUuid(), keys.value("name"));
    data.width = side;
    data.height = side;
    // Index 0 is the see-through colour every image is filled with.
    data.transparentIndex = 0;
    data.flags = CharacterData::standardAnimationSet;
    data.palette = paletteFor(colours);
    data.languages = {{englishUnitedStates, keys.value("name"), keys.value("description"), {}}};
    VoiceInfo voice;
    voice.hasExtra = true;
    voice.language = englishUnitedStates;
    voice.dialect = keys.value("voice");  // the espeak-ng voice
    data.voice = voice;
    BalloonInfo balloon;
    balloon.background = colours.balloon;
    balloon.foreground = ink();
    balloon.border = ink();
    balloon.fontName = "DejaVu Sans";
    balloon.fontHeight = -14;
    balloon.lines = 4;
    data.balloon = balloon;

    // Called first, so the patches take images 0 to mouthCount − 1 and `mouthImages_` is 0.
    maker.mouths();
    const Pose stand;
    auto risen = [](qreal rise) { Pose p; p.rise = rise; return p; };
    auto winged = [](qreal wing, qreal rise = 0) { Pose p; p.wing = wing; p.rise = rise; return p; };
    auto leaning = [](qreal lean, qreal wing) { Pose p; p.lean = lean; p.wing = wing; return p; };
    Pose blink;
    blink.blink = true;
    Pose left, right;
    left.look = -1;
    right.look = 1;
    // Show moves the figure from below up to standing, slightly overshooting at rise 6; Hide runs
    // the reverse and ends lower.
    maker.animation("Show", {{risen(-60), 6}, {risen(-30), 6}, {risen(6), 8}, {stand, 10}});
    maker.animation("Hide", {{risen(6), 8}, {risen(-30), 6}, {risen(-70), 6}});
    maker.animation("RestPose", {{stand, 10}});
    maker.animation("Greet", {{winged(40, 2), 14}, {winged(-10, 4), 14}, {winged(40, 2), 14}, {winged(-10), 14}, {stand, 20}});
    maker.animation("Speak", {{stand, 10}, {risen(1), 10}}, false, true);
    maker.animation("IdleBlink", {{stand, 180}, {blink, 14}, {stand, 120}, {blink, 12}, {stand, 60}}, true);
    maker.animation("IdleLook", {{left, 110}, {stand, 40}, {right, 110}, {stand, 60}}, true);
    maker.animation("MoveLeft", {{leaning(-10, 30), 12}, {leaning(-10, -10), 12}});
    maker.animation("MoveRight", {{leaning(10, 30), 12}, {leaning(10, -10), 12}});
    maker.animation("MoveUp", {{winged(50, 6), 10}, {winged(-10, 10), 10}});
    maker.animation("MoveDown", {{winged(20, -2), 10}, {winged(0, -4), 10}});
    // Each state lists animations by the names given above. IdlingLevel1 takes both idle loops.
    data.states = {{"Showing", {"Show"}},       {"Hiding", {"Hide"}},         {"Speaking", {"Speak"}},
                   {"Greeting", {"Greet"}},     {"IdlingLevel1", {"IdleBlink", "IdleLook"}},
                   {"MovingLeft", {"MoveLeft"}}, {"MovingRight", {"MoveRight"}}, {"MovingUp", {"MoveUp"}},
                   {"MovingDown", {"MoveDown"}}};

    QFile out(QString::fromLocal8Bit(argv[2]));
    // Any of these failures (opening, writing or flushing) is reported with the file's error
    // string.
    if (!out.open(QIODevice::WriteOnly) || out.write(CharacterWriter::write(data)) < 0 || !out.flush()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
