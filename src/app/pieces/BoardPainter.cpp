/*
 * Paints small storyboard sketches in a fixed 160 by 90 coordinate space and stretches them over a
 * Qt Quick item. The item's setters turn QML strings into enum values and emit changed, which the
 * constructor ties to update(), so a repaint follows. paint() then clips, lays the ground, scales
 * and hands the painter to draw(), which picks the sketch and adds the corner mark. The sketches
 * share one palette, looked up by token name on first use and kept until the process ends. Within
 * a sketch later shapes cover earlier ones, so the order of calls is the order of depth.
 */
#include "app/pieces/BoardPainter.hpp"

#include "app/kit/GateTokens.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <map>
#include <string>
#include <utility>

namespace korvessan {

namespace BoardPainter {

namespace {

// Linear search in which the first match on both group and name wins. An unknown pair raises no
// error: it gives a default QColor, whose isValid() is false.
QColor token(const std::string& group, const std::string& name) {
  for (const auto& c : GateTokens::colours())
    if (c.group == group && c.name == name) {
      GateSRGB s = c.srgb();
      return QColor::fromRgbF(float(s.red), float(s.green), float(s.blue), float(s.opacity));
    }
  return {};
}

// Built once: a long breakdown list draws many boards and allocates nothing
// for them but their paths.
struct Palette {
  QColor line = token("text", "tertiary");
  QColor dim = token("text", "disabled");
  QColor lit = token("text", "primary");
  QColor pale = token("text", "secondary");
  // Whatever the canvas token holds, not a fixed black. It fills the silhouettes as well as the
  // full-board backgrounds.
  QColor black = token("surface", "canvas");
  QColor panel = token("surface", "panel");
  QColor raised = token("surface", "raised");
  QColor hover = token("surface", "hover");
  QColor sunken = token("surface", "sunken");
};

// The static is built on the first call, and C++ guarantees a single construction even if two
// threads arrive together. Token values that change after that are not picked up.
const Palette& palette() {
  static const Palette p;
  return p;
}

// The width is in board units and scales with the painter: on an item 320 wide the factor is 2, so
// 1.1 draws as 2.2. The miter limit matters just to callers that ask for a miter join.
QPen stroke(const QColor& colour, double width = 1.1, Qt::PenCapStyle cap = Qt::RoundCap,
            Qt::PenJoinStyle join = Qt::RoundJoin) {
  QPen pen(colour, width, Qt::SolidLine, cap, join);
  pen.setMiterLimit(10);
  return pen;
}

// A radius of half the height turns the rectangle into a pill, as with the bars 5 high and radius
// 2.5.
QPainterPath rounded(double x, double y, double w, double h, double r) {
  QPainterPath p;
  p.addRoundedRect(QRectF(x, y, w, h), r, r);
  return p;
}

QPainterPath ellipse(double x, double y, double w, double h) {
  QPainterPath p;
  p.addEllipse(QRectF(x, y, w, h));
  return p;
}

using Segment = std::pair<QPointF, QPointF>;
// Each pair starts its own subpath, so nothing joins one segment to the next and a whole set of
// lines costs one strokePath.
QPainterPath segments(std::initializer_list<Segment> list) {
  QPainterPath p;
  for (const auto& [a, b] : list) {
    p.moveTo(a);
    p.lineTo(b);
  }
  return p;
}

// An arc about `centre` from `from` degrees through a sweep, both measured
// from +x towards +y (downwards); Qt measures its angles the other way.
void arc(QPainterPath& p, QPointF centre, double radius, double from, double sweep) {
  QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // Without this move, arcTo would draw a straight line from the path's current point to the start
  // of the arc. With from -62 and sweep 54, Qt gets a start of 62 and a sweep of -54 and ends at
  // 8: clockwise on screen, from right of the top to just above the right-hand side.
  p.arcMoveTo(box, -from);
  p.arcTo(box, -from, -sweep);
}

// The pen straddles the outline, so the fill goes first; filling last would hide the inner half of
// the line.
void fillStroke(QPainter& g, const QPainterPath& path, const QColor& fill, const QPen& pen) {
  g.fillPath(path, fill);
  g.strokePath(path, pen);
}

void title(QPainter& g) {
  const Palette& c = palette();
  g.fillRect(QRectF(0, 0, 160, 90), c.black);
  g.fillPath(rounded(34, 38, 78, 5, 2.5), c.pale);
  g.fillPath(rounded(34, 47, 52, 5, 2.5), c.pale);
  // The upright bar stands 3 units past the end of the second line (34 + 52 = 86) and reaches one
  // unit above and below it.
  g.fillRect(QRectF(89, 46, 2, 7), c.lit);
}

void screen(QPainter& g) {
  const Palette& c = palette();
  fillStroke(g, rounded(18, 12, 124, 66, 3), c.panel, stroke(c.line));
  // The dividers end exactly on the frame: x 18 and 142 are its sides and y 78 its bottom (12 +
  // 66). Moving the frame means moving these too.
  g.strokePath(segments({{{18, 20}, {142, 20}},
                         {{42, 20}, {42, 78}},
                         {{50, 30}, {90, 30}},
                         {{50, 37}, {96, 37}},
                         {{50, 44}, {80, 44}},
                         {{50, 51}, {92, 51}}}),
               stroke(c.line));
  fillStroke(g, rounded(104, 24, 32, 48, 2), c.raised, stroke(c.pale));
  g.strokePath(rounded(108, 30, 20, 5, 2.5), stroke(c.line));
  g.fillPath(rounded(112, 39, 20, 5, 2.5), c.dim);
  g.strokePath(rounded(107, 63, 26, 5, 2.5), stroke(c.line));
}

void wide(QPainter& g) {
  const Palette& c = palette();
  QColor glow = c.raised;
  // Multiplies the token's own opacity instead of replacing it: 1.0 becomes 0.35 and 0.8 becomes
  // 0.28.
  glow.setAlphaF(glow.alphaF() * 0.35f);
  g.fillPath(ellipse(39, 10, 92, 56), glow);
  g.strokePath(segments({{{6, 64}, {154, 64}},
                         {{20, 64}, {20, 86}},
                         {{140, 64}, {140, 86}},
                         {{85, 54}, {85, 64}},
                         {{77, 64}, {93, 64}}}),
               stroke(c.line));
  fillStroke(g, rounded(58, 22, 54, 32, 2), c.hover, stroke(c.pale));
  // The head comes after the monitor and desk because it overlaps both: it spans y 50 to 66, while
  // the monitor ends at 54 and the desk line runs at 64.
  fillStroke(g, ellipse(76, 50, 16, 16), c.black, stroke(c.dim));
  QPainterPath shoulders;
  shoulders.moveTo(60, 90);
  shoulders.cubicTo(62, 76, 71, 68, 84, 68);
  shoulders.cubicTo(97, 68, 106, 76, 108, 90);
  fillStroke(g, shoulders, c.black, stroke(c.dim));
  QPainterPath light;
  // Same centre and radius as the head's ellipse, so the light lies on its outline. Change one and
  // the other has to follow.
  arc(light, {84, 58}, 8, -62, 54);
  g.strokePath(light, stroke(c.pale));
}

// Serves both the medium and the on-camera board; the second adds a table line and a microphone in
// front of the same figure.
void person(QPainter& g, bool onCamera) {
  const Palette& c = palette();
  g.strokePath(segments({{{10, 30}, {50, 30}}, {{112, 26}, {150, 26}}}), stroke(c.line));
  fillStroke(g, ellipse(68, 24, 24, 24), c.black, stroke(c.dim));
  QPainterPath shoulders;
  shoulders.moveTo(46, 90);
  shoulders.cubicTo(48, 70, 61, 58, 80, 58);
  shoulders.cubicTo(99, 58, 112, 70, 114, 90);
  fillStroke(g, shoulders, c.black, stroke(c.dim));
  QPainterPath light;
  // Follows the head's circle from -70 to 50 degrees, that is from near the top, round the right
  // side, to the lower right. The moveTo after it starts a second subpath, so head and shoulder
  // light are stroked together but not joined.
  arc(light, {80, 36}, 12, -70, 120);
  light.moveTo(88, 59);
  light.cubicTo(101, 61, 110, 71, 112, 84);
  g.strokePath(light, stroke(c.lit));
  if (!onCamera) return;
  // Drawn after the figure so that the line crosses in front of the body. The stand's top at y 64
  // is then covered by the capsule, which reaches down to 65.
  g.strokePath(segments({{{0, 80}, {160, 80}}, {{120, 80}, {120, 64}}}), stroke(c.line));
  fillStroke(g, rounded(116, 52, 8, 13, 4), c.panel, stroke(c.line));
}

void close(QPainter& g) {
  const Palette& c = palette();
  g.fillRect(QRectF(146, 0, 14, 90), c.hover);
  QPainterPath profile;
  profile.moveTo(62, 90);
  profile.cubicTo(62, 78, 58, 72, 56, 64);
  profile.cubicTo(50, 50, 54, 30, 72, 24);
  profile.cubicTo(88, 19, 102, 26, 106, 40);
  profile.lineTo(111, 50);
  profile.cubicTo(112, 52, 111, 53, 108, 53);
  profile.lineTo(108, 58);
  profile.cubicTo(108, 61, 106, 62, 104, 62);
  profile.cubicTo(105, 66, 102, 70, 96, 70);
  profile.lineTo(92, 71);
  profile.cubicTo(90, 76, 90, 82, 92, 90);
  // Filled as if closed, stroked open: no line joins the ends at the bottom.
  g.fillPath(profile, c.black);
  g.strokePath(profile, stroke(c.dim));
  // These pieces repeat points of the profile above, including the control points of its last jaw
  // curve, so the light sits exactly on the outline. An edit to the profile has to be repeated
  // here.
  QPainterPath light = segments({{{106, 40}, {111, 50}}, {{108, 53}, {108, 58}}});
  light.moveTo(104, 62);
  light.cubicTo(105, 66, 102, 70, 96, 70);
  g.strokePath(light, stroke(c.lit));
  QPainterPath ear;
  ear.moveTo(74, 44);
  ear.cubicTo(71, 46, 71, 52, 74, 54);
  ear.moveTo(98, 41);
  ear.lineTo(102, 41);
  g.strokePath(ear, stroke(c.dim));
}

void detail(QPainter& g) {
  const Palette& c = palette();
  QPainterPath keyboard;
  keyboard.moveTo(18, 72);
  keyboard.lineTo(142, 72);
  keyboard.lineTo(130, 40);
  keyboard.lineTo(30, 40);
  keyboard.closeSubpath();
  fillStroke(g, keyboard, c.panel, stroke(c.line));
  // Each row stops one unit inside the slanted sides. The left side runs from (18, 72) to (30,
  // 40), so at y 48 it is at x 27 and the row starts at 28.
  g.strokePath(segments({{{28, 48}, {132, 48}}, {{25, 56}, {135, 56}}, {{22, 64}, {138, 64}}}), stroke(c.line));
  QPainterPath left;
  left.moveTo(44, 88);
  left.cubicTo(42, 72, 48, 60, 60, 58);
  left.cubicTo(70, 57, 76, 62, 76, 68);
  left.lineTo(78, 88);
  fillStroke(g, left, c.black, stroke(c.dim));
  // The left hand mirrored about x 80: each x becomes 160 - x, so 44 turns into 116 and 60 into
  // 100. The knuckles below keep the same symmetry.
  QPainterPath right;
  right.moveTo(116, 88);
  right.cubicTo(118, 72, 112, 60, 100, 58);
  right.cubicTo(90, 57, 84, 62, 84, 68);
  right.lineTo(82, 88);
  fillStroke(g, right, c.black, stroke(c.dim));
  QPainterPath knuckles;
  knuckles.moveTo(52, 61);
  knuckles.cubicTo(57, 57, 65, 56, 70, 59);
  knuckles.moveTo(90, 59);
  knuckles.cubicTo(95, 56, 103, 57, 108, 61);
  g.strokePath(knuckles, stroke(c.lit));
}

void action(QPainter& g) {
  const Palette& c = palette();
  fillStroke(g, rounded(20, 10, 120, 66, 3), c.hover, stroke(c.line));
  g.strokePath(segments({{{80, 76}, {80, 84}}, {{68, 84}, {92, 84}}}), stroke(c.line));
  // Only the note on the screen is turned; the finger is not.
  g.save();
  // Turns about the note's own centre: 96 + 28 / 2 = 110 and 18 + 26 / 2 = 31. Qt applies the last
  // call to a point first, so the note is moved to the origin, rotated 4 degrees and moved back.
  g.translate(110, 31);
  g.rotate(4);
  g.translate(-110, -31);
  g.fillPath(rounded(96, 18, 28, 26, 1), c.pale);
  QPainterPath writing;
  writing.moveTo(101, 27);
  writing.cubicTo(105, 25, 109, 28, 113, 26);
  writing.moveTo(101, 33);
  writing.cubicTo(106, 32, 110, 34, 115, 33);
  g.strokePath(writing, stroke(c.panel));
  g.restore();
  QPainterPath finger;
  finger.moveTo(134, 90);
  finger.cubicTo(132, 72, 130, 58, 125, 48);
  g.strokePath(finger, stroke(c.pale, 3, Qt::RoundCap, Qt::MiterJoin));
}

void made(QPainter& g) {
  const Palette& c = palette();
  g.fillRect(QRectF(0, 0, 160, 90), c.black);
  fillStroke(g, rounded(34, 16, 92, 58, 6), c.panel, stroke(c.line));
  g.strokePath(segments({{{34, 26}, {126, 26}}}), stroke(c.line));
  fillStroke(g, rounded(42, 56, 76, 11, 5.5), c.sunken, stroke(c.line));
  g.strokePath(segments({{{47, 59}, {47, 64}}}), stroke(c.lit));
}

void empty(QPainter& g) {
  const Palette& c = palette();
  // Flat caps keep the dashes true to length. Round ones would add half the pen width at each end,
  // making a dash of 3 units 4.1 long and its gap 1.9.
  QPen dashed = stroke(c.dim, 1.1, Qt::FlatCap, Qt::MiterJoin);
  // Qt counts dashes in pen widths; the board's are in units.
  dashed.setDashPattern({3 / 1.1, 3 / 1.1});
  dashed.setDashOffset(0);
  g.strokePath(rounded(10, 8, 140, 74, 3), dashed);
  QFont font;
  // Pixels here are board units, since the painter is already scaled; the mark grows with the
  // item.
  font.setPixelSize(22);
  font.setWeight(QFont::DemiBold);
  g.setFont(font);
  g.setPen(c.line);
  g.drawText(QRectF(40, 16, 80, 60), Qt::AlignCenter, QStringLiteral("?"));
}

// Four corner brackets, each a corner point with two short arms, placed symmetrically about the
// board's centre (26 + 134 = 160, 16 + 74 = 90). Push and pull share them.
void moveMark(QPainter& g) {
  QPainterPath p;
  p.moveTo(34, 16), p.lineTo(26, 16), p.lineTo(26, 22);
  p.moveTo(126, 16), p.lineTo(134, 16), p.lineTo(134, 22);
  p.moveTo(34, 74), p.lineTo(26, 74), p.lineTo(26, 68);
  p.moveTo(126, 74), p.lineTo(134, 74), p.lineTo(134, 68);
  g.strokePath(p, stroke(palette().lit));
}

}  // namespace

QColor ground() {
  return palette().sunken;
}

// The save and restore pair confines the hints, fonts and pens set by the sketches, so they may
// change painter state freely.
void draw(QPainter& g, BoardKind kind, std::optional<ShotMove> move) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::TextAntialiasing);
  switch (kind) {
    case BoardKind::title:
      title(g);
      break;
    case BoardKind::screen:
      screen(g);
      break;
    case BoardKind::wide:
      wide(g);
      break;
    case BoardKind::medium:
      person(g, false);
      break;
    case BoardKind::onCamera:
      person(g, true);
      break;
    case BoardKind::close:
      close(g);
      break;
    case BoardKind::detail:
      detail(g);
      break;
    case BoardKind::action:
      action(g);
      break;
    case BoardKind::made:
      made(g);
      break;
    case BoardKind::empty:
      empty(g);
      break;
  }
  // An empty optional compares unequal to both values, so no separate check is needed. The mark
  // comes last and lies over the sketch.
  if (move == ShotMove::push || move == ShotMove::pull) moveMark(g);
  g.restore();
}

// The views point at string literals, so they stay valid for the whole run of the program.
std::string_view description(BoardKind kind) {
  switch (kind) {
    case BoardKind::title:
      return "Board: a title over black";
    case BoardKind::screen:
      return "Board: a screen recording";
    case BoardKind::wide:
      return "Board: wide, from behind, lit by a screen";
    case BoardKind::medium:
      return "Board: medium";
    case BoardKind::close:
      return "Board: close, in profile, lit by a screen";
    case BoardKind::detail:
      return "Board: hands at a keyboard";
    case BoardKind::onCamera:
      return "Board: on camera with a microphone";
    case BoardKind::action:
      return "Board: a hand at a monitor";
    case BoardKind::made:
      return "Board: made by the editor";
    case BoardKind::empty:
      return "Board: nothing yet";
  }
  return {};
}

}  // namespace BoardPainter

BoardSketch::BoardSketch(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Also covers cornerRadius: as a MEMBER property it has no setter here, and the generated code
  // emits changed when QML writes a new value.
  connect(this, &BoardSketch::changed, this, [this] { update(); });
}

void BoardSketch::paint(QPainter* painter) {
  // An empty item would give a scale factor of zero. Returning before save() keeps the painter's
  // state stack balanced.
  if (width() <= 0 || height() <= 0) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPainterPath cut;
  cut.addRoundedRect(QRectF(0, 0, width(), height()), cornerRadius_, cornerRadius_);
  // Clip and ground are set in item coordinates, before scaling, so the corner radius keeps its
  // size however large the board is drawn.
  painter->setClipPath(cut);
  painter->fillRect(QRectF(0, 0, width(), height()), BoardPainter::ground());
  // The axes scale separately: 320 by 180 gives 2 and 2, while 320 by 90 gives 2 and 1 and
  // flattens circles. Keeping the 16:9 shape is up to whoever sizes the item.
  painter->scale(width() / BoardPainter::boardWidth, height() / BoardPainter::boardHeight);
  BoardPainter::draw(*painter, kind_, move_);
  painter->restore();
}

QString BoardSketch::kind() const {
  return QString::fromUtf8(enumName(kind_).data(), qsizetype(enumName(kind_).size()));
}

void BoardSketch::setKind(const QString& name) {
  // An unknown name is stored as empty, so kind() then reads back the name of empty and not the
  // text that was written.
  BoardKind kind = enumFromName<BoardKind>(name.toStdString()).value_or(BoardKind::empty);
  if (kind == kind_) return;
  kind_ = kind;
  Q_EMIT changed();
}

QString BoardSketch::move() const {
  if (!move_) return {};
  return QString::fromUtf8(enumName(*move_).data(), qsizetype(enumName(*move_).size()));
}

void BoardSketch::setMove(const QString& name) {
  // An unknown name and an empty one both clear the move. Two empty optionals compare equal, so
  // clearing twice emits nothing.
  std::optional<ShotMove> move = enumFromName<ShotMove>(name.toStdString());
  if (move == move_) return;
  move_ = move;
  Q_EMIT changed();
}

QString BoardSketch::description() const {
  std::string_view text = BoardPainter::description(kind_);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Has to run before QML that imports this module is loaded, or the type will not be found.
void BoardSketch::registerType() {
  qmlRegisterType<BoardSketch>("Korvessan.Pieces", 1, 0, "BoardSketch");
}

}  // namespace korvessan
