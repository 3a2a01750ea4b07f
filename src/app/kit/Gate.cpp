/*
 * Turns the token tables into Qt colours, fonts and motion maps once, in the constructor, and
 * gives views helpers that mostly work without the object's state. Changes of contrast and reduced
 * motion arrive through two watches the object owns and go on as signals. `qtLine` is the helper
 * that does keep state: it measures with a hidden text made by the engine given to `setEngine`,
 * and remembers each result.
 */
#include "app/kit/Gate.hpp"

#include "app/kit/BrandAssets.hpp"
#include "app/kit/FootageViews.hpp"
#include "app/kit/GateStepperRule.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/kit/KitClock.hpp"
#include "app/kit/KitIcons.hpp"
#include "app/kit/KitMotion.hpp"
#include "app/kit/LineMetrics.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QTextBoundaryFinder>

#include "core/directing/Person.hpp"
#include "core/support/KorvessanLog.hpp"

#include <mutex>
#include <set>

namespace korvessan {

namespace {

QColor colour(const GateSRGB& c) {
  return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

QVariantMap motionValue(const GateTokens::Motion& m) {
  QVariantMap v;
  // Qt Quick takes durations in whole milliseconds: 0.25 s becomes 250.
  v["duration"] = qRound(m.seconds * 1000);
  v["linear"] = m.linear();
  // Easing.Bezier takes the control points and the end point.
  v["curve"] = QVariantList{m.curve[0], m.curve[1], m.curve[2], m.curve[3], 1.0, 1.0};
  return v;
}

}  // namespace

// Defined here because the header only declares the watch types, and their `unique_ptr` members
// need the complete types to delete them.
Gate::~Gate() = default;

Gate::Gate(QObject* parent) : QObject(parent) {
  contrast_ = std::make_unique<KitMotion::ContrastWatch>([this] { Q_EMIT highContrastChanged(); });
  motionWatch_ = std::make_unique<KitMotion::MotionWatch>([this] {
    // The count goes up before the signal, so a binding that reads it again sees a new number.
    ++motionSetting_;
    Q_EMIT motionSettingChanged();
  });
  // Where each named group of colours is stored. `at` below throws for a group that is not listed,
  // so a new group in the token table needs an entry here, while `steel` and `prismStops` become
  // lists in table order.
  std::map<std::string, QVariantMap*> groups = {{"surface", &surface_}, {"text", &text_},   {"line", &line_},
                                                {"voice", &voice_},     {"state", &state_}, {"material", &material_},
                                                {"button", &button_}};
  for (const auto& t : GateTokens::colours()) {
    QColor c = colour(t.srgb());
    if (t.group == "steel")
      steel_.append(c);
    else if (t.group == "prismStops")
      prismStops_.append(c);
    else
      (*groups.at(t.group))[QString::fromStdString(t.name)] = c;
  }
  for (double l : GateTokens::prismLocations) prismLocations_.append(l);
  for (double p : GateTokens::prismLine) prismLine_.append(p);
  for (const auto& m : GateTokens::motions()) motion_[QString::fromStdString(m.name)] = motionValue(m);
  // These fonts are sized for the screen's DPI at this moment; a later change of DPI does not
  // reach them.
  for (const auto& f : GateTokens::fonts())
    font_[QString::fromStdString(f.name)] = uiFont(f.pixels, f.weight, f.monospaced);
}

QColor Gate::oklch(double lightness, double chroma, double hue, double opacity) {
  return colour(GateColorSpace::sRGB(lightness, chroma, hue, opacity));
}

QColor Gate::over(const QColor& top, const QColor& bottom) {
  // The bottom counts only as far as the top lets it through. Half-opaque over half-opaque gives
  // 0.5 + 0.25 = 0.75, and the top's colour weighs 0.5 / 0.75, two thirds. Dividing by the total
  // is needed because QColor holds colours not multiplied by alpha.
  const double ta = top.alphaF(), ba = bottom.alphaF() * (1 - ta), a = ta + ba;
  // Two fully transparent colours would otherwise divide by zero.
  if (a <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double t, double b) { return float((t * ta + b * ba) / a); };
  QColor c;
  c.setRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()),
            float(a));
  return c;
}

QString Gate::uiFamily() {
  return QStringLiteral("Inter");
}
QString Gate::monoFamily() {
  return QStringLiteral("JetBrains Mono");
}
QString Gate::iconFamily() {
  return QStringLiteral("Material Icons");
}

QFont Gate::uiFont(double pixels, int weight, bool monospaced) {
  QFont f(monospaced ? monoFamily() : uiFamily());
  double dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  // Qt turns points back into pixels with the same DPI: 12.5 pixels at 96 are 9.375 points.
  // `setPixelSize` takes whole numbers and would lose the half.
  f.setPointSizeF(pixels * 72 / dpi);
  f.setWeight(QFont::Weight(weight));
  f.setStyleHint(monospaced ? QFont::Monospace : QFont::SansSerif);
  return f;
}

QVariantMap Gate::animation(const QString& token) {
  const auto& all = GateTokens::motions();
  // Reduced motion replaces whatever token was asked for. A name the table lacks falls through to
  // the table's last entry, so the table must not be empty.
  std::string name = reducesMotion() ? std::string("reduced") : token.toStdString();
  for (const auto& m : all)
    if (m.name == name) return motionValue(m);
  return motionValue(all.back());
}

bool Gate::increasedContrast() {
  return KitMotion::increasedContrast();
}

double Gate::stepped(double value, int direction, double step, double minimum, double maximum) {
  return GateStepperRule::stepped(value, direction, step, minimum, maximum);
}

bool Gate::reducesMotion() {
  return KitMotion::reducesMotion();
}

bool Gate::desktopReducesMotion() {
  return KitMotion::desktopReducesMotion();
}

QString Gate::glyph(const QString& symbol) {
  // Converting from UCS-4 also covers code points above U+FFFF, which take two QChars.
  if (auto c = KitIcons::codepoint(symbol.toStdString())) return QString::fromUcs4(&*c, 1);
  static std::mutex lock;
  static std::set<QString> told;
  std::lock_guard guard(lock);
  // `insert` reports true only for a symbol not seen before, which limits the warning to one per
  // name across all callers; the lock guards the shared set.
  if (told.insert(symbol).second) KorvessanLog::warning("No icon for the symbol " + symbol.toStdString() + ".", "app");
  return {};
}

QFont Gate::brandFont(double size, double width, double weight) {
  return BrandAssets::archivo(size, width, weight);
}

QFont Gate::tracked(const QFont& font, double points) {
  QFont f(font);
  f.setLetterSpacing(QFont::AbsoluteSpacing, points);
  return f;
}

QString Gate::wordsFitting(const QString& text, const QFont& font, double width) {
  // Without a usable width there is nothing to fit to, so the text comes back unchanged.
  if (!(width > 0) || text.isEmpty()) return text;
  const QFontMetricsF metrics(font);
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  QString out;
  qsizetype start = 0;
  // Each piece runs from one permitted line break to the next, trailing spaces included: "see the
  // cut" gives "see ", "the " and "cut". Joined again, untouched pieces make up the original text
  // exactly.
  for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
    const QString piece = text.mid(start, at - start);
    start = at;
    // The spaces after a word hang past the line's end, as a wrapping view lays them.
    qsizetype end = piece.size();
    while (end > 0 && piece.at(end - 1).isSpace()) --end;
    const QString word = piece.left(end);
    if (metrics.horizontalAdvance(word) <= width) {
      out += piece;
      continue;
    }
    // The spaces are put back after the ellipsis, so the line can still break there and the next
    // word stays apart.
    out += metrics.elidedText(word, Qt::ElideRight, width) + piece.mid(end);
  }
  return out;
}

double Gate::naturalLine(const QFont& font) {
  return LineMetrics::naturalLine(font);
}

double Gate::qtLine(const QFont& font) {
  const QString key = font.key();
  if (auto at = qtLines_.find(key); at != qtLines_.end()) return at->second;
  // Qt's text lays its lines by metrics of its own (design metrics, the
  // size it renders at): only a text of the engine's says what they are.
  if (!probe_ && engine_) {
    QQmlComponent component(engine_);
    component.setData("import QtQuick\nText { text: \"X\"; textFormat: Text.PlainText }", QUrl());
    probe_ = component.create();
    // The created object belongs to the caller; parenting it here deletes it along with this
    // object.
    if (probe_) probe_->setParent(this);
  }
  // This fallback is not stored, so once an engine is set the same font gets a real measurement.
  if (!probe_) return LineMetrics::naturalLine(font);
  probe_->setProperty("font", font);
  const double line = probe_->property("implicitHeight").toDouble();
  qtLines_[key] = line;
  return line;
}

QColor Gate::toned(const QColor& color, double greyscale, double multiply) {
  return FootageArtView::toned(color, greyscale, multiply);
}

QString Gate::initials(const QString& name) {
  // A temporary person with just a name, so that the initials follow `Person`'s own rule.
  Person person;
  person.name = name.toStdString();
  return QString::fromStdString(person.initials());
}

bool Gate::clockPinned() {
  return KitClock::pinned();
}

double Gate::clock() {
  return KitClock::now();
}

}  // namespace korvessan
