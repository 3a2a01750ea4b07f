#pragma once

// The kit's tokens for the views: `Gate.text.primary`, `Gate.font.body`,
// `Gate.motion.snap`, made once from the token tables.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>

class QQmlEngine;

namespace korvessan::KitMotion {
class ContrastWatch;
class MotionWatch;
}  // namespace korvessan::KitMotion

namespace korvessan {

class Gate : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList steel MEMBER steel_ CONSTANT)
  Q_PROPERTY(QVariantMap surface MEMBER surface_ CONSTANT)
  Q_PROPERTY(QVariantMap text MEMBER text_ CONSTANT)
  Q_PROPERTY(QVariantMap line MEMBER line_ CONSTANT)
  Q_PROPERTY(QVariantMap voice MEMBER voice_ CONSTANT)
  Q_PROPERTY(QVariantMap state MEMBER state_ CONSTANT)
  Q_PROPERTY(QVariantMap material MEMBER material_ CONSTANT)
  Q_PROPERTY(QVariantMap button MEMBER button_ CONSTANT)
  Q_PROPERTY(QVariantList prismStops MEMBER prismStops_ CONSTANT)
  Q_PROPERTY(QVariantList prismLocations MEMBER prismLocations_ CONSTANT)
  Q_PROPERTY(QVariantList prismLine MEMBER prismLine_ CONSTANT)
  Q_PROPERTY(QVariantMap motion MEMBER motion_ CONSTANT)
  Q_PROPERTY(QVariantMap font MEMBER font_ CONSTANT)
  Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
  // The desktop's increased contrast, followed as it changes.
  Q_PROPERTY(bool highContrast READ increasedContrast NOTIFY highContrastChanged)
  // Counts the changes of reduce motion, the preference's and the desktop's:
  // a binding that reads it with `reducesMotion()` or `animation()` follows them.
  Q_PROPERTY(int motionSetting READ motionSetting NOTIFY motionSettingChanged)

public:
  explicit Gate(QObject* parent = nullptr);
  ~Gate() override;

  // A one-off OKLCH colour.
  Q_INVOKABLE static QColor oklch(double lightness, double chroma, double hue, double opacity = 1);
  // `top` laid over `bottom`, as one colour. A rectangle draws its border
  // beside its fill, over what lies behind it: a translucent border is given
  // as itself over the fill, so it shows the fill under it.
  Q_INVOKABLE static QColor over(const QColor& top, const QColor& bottom);
  // The UI font (or its monospaced sibling) at a size in device-independent
  // pixels: 12.5 stays 12.5, whatever the screen's logical DPI.
  Q_INVOKABLE static QFont uiFont(double pixels, int weight, bool monospaced = false);
  // The token's animation, or the reduced one while reduce motion holds; read
  // when the animation is about to run.
  Q_INVOKABLE static QVariantMap animation(const QString& token);
  Q_INVOKABLE static bool reducesMotion();
  // The desktop's reduced motion alone, for what follows the system and not
  // the interface preference.
  Q_INVOKABLE static bool desktopReducesMotion();
  // The desktop's increased-contrast setting: hairlines and card outlines
  // take the strong line while it is on.
  Q_INVOKABLE static bool increasedContrast();
  // A stepper's next value (`GateStepperRule::stepped`).
  Q_INVOKABLE static double stepped(double value, int direction, double step, double minimum, double maximum);
  // The kit clock, seconds since 1 January 2001.
  Q_INVOKABLE static double clock();
  // True while the snapshot runner holds the clock still: nothing ticks.
  Q_INVOKABLE static bool clockPinned();
  static QString iconFamily();
  // The icon font's character for a symbol name; empty, with one warning per
  // name, when it has none.
  Q_INVOKABLE static QString glyph(const QString& symbol);
  // The first letters of the first two words of a name, upper-cased.
  Q_INVOKABLE static QString initials(const QString& name);
  // The brand typeface at a size, width (per cent) and weight.
  Q_INVOKABLE static QFont brandFont(double size, double width, double weight);
  // The font with its letters `points` further apart (closer when negative).
  Q_INVOKABLE static QFont tracked(const QFont& font, double points);
  // A colour drained of `greyscale` of its colour and multiplied by a grey of
  // lightness `multiply`: the tone a toned picture takes, for what lies in it.
  Q_INVOKABLE static QColor toned(const QColor& color, double greyscale, double multiply);
  // The text for a view that wraps at word boundaries (`Text.WordWrap`): a
  // word too long for a line of `width` in `font` ends in an ellipsis, so it
  // is never broken where no break belongs. Words are cut where the line
  // breaking rules of Unicode let a line end, as the desktop's text is.
  Q_INVOKABLE static QString wordsFitting(const QString& text, const QFont& font, double width);
  // One line of type at the font's size, which line heights are counted
  // from (`LineMetrics::naturalLine`).
  Q_INVOKABLE static double naturalLine(const QFont& font);
  // The line Qt's own text lays in that font, as a text of the engine the
  // kit is made known to lays it: a point taller than the size's own line at
  // 12.5 points, and shorter below 10.5.
  Q_INVOKABLE double qtLine(const QFont& font);
  void setEngine(QQmlEngine* engine) { engine_ = engine; }

  int motionSetting() const { return motionSetting_; }

  static QString uiFamily();
  static QString monoFamily();

Q_SIGNALS:
  void highContrastChanged();
  void motionSettingChanged();

private:
  std::unique_ptr<KitMotion::ContrastWatch> contrast_;
  std::unique_ptr<KitMotion::MotionWatch> motionWatch_;
  int motionSetting_ = 0;
  QVariantList steel_, prismStops_, prismLocations_, prismLine_;
  QVariantMap surface_, text_, line_, voice_, state_, material_, button_, motion_, font_;
  QQmlEngine* engine_ = nullptr;
  // A text of the engine's that lays one line in each font asked of it.
  QObject* probe_ = nullptr;
  std::map<QString, double> qtLines_;
};

}  // namespace korvessan
