/*
 * Turns the kit's overlay logic into values QML can read: slider positions as plain numbers, toast
 * buttons and quality stops as lists of maps, and the editor pill as maps keyed by strings. A
 * pill's state goes out to the views through one pillState() and comes back through the other;
 * pill() rebuilds it from the map, asks EditorPillLook how it should appear and names each part of
 * the answer. The functions keep no state between calls, so their order doesn't matter. The keys
 * and names written here are what QML compares against, so a change to one has to be made on both
 * sides.
 */
#include "app/kit/KitOverlays.hpp"

#include "app/kit/AgentIcons.hpp"
#include "app/kit/EditorPillLook.hpp"
#include "app/kit/MotionHeld.hpp"
#include "app/kit/ShimmerRing.hpp"
#include "app/kit/StopSliderGeometry.hpp"
#include "app/kit/ToastButtons.hpp"
#include "core/model/FilmQuality.hpp"

#include <QQmlEngine>

#include <array>
#include <string_view>

namespace korvessan {

namespace {

using C = EditorPillState::Case;
// Both pillState() directions search this one table, so a kind's name reads back as the same kind.
// Keep the written size equal to the rows: a size too large leaves a blank entry whose empty name
// would match a map without a "kind".
constexpr std::array<std::pair<C, std::string_view>, 17> caseNames = {{
    {C::readingBack, "readingBack"},
    {C::working, "working"},
    {C::asks, "asks"},
    {C::cant, "cant"},
    {C::assembling, "assembling"},
    {C::cutReady, "cutReady"},
    {C::looking, "looking"},
    {C::listening, "listening"},
    {C::readyToCut, "readyToCut"},
    {C::ready, "ready"},
    {C::waiting, "waiting"},
    {C::readBackReady, "readBackReady"},
    {C::stopped, "stopped"},
    {C::offline, "offline"},
    {C::paused, "paused"},
    {C::needsFootage, "needsFootage"},
    {C::notSetUp, "notSetUp"},
}};

// QML's undefined arrives as an invalid variant and its null as a null one; both mean no text
// here, which is different from a text to show.
std::optional<std::string> optionalText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString().toStdString();
}

QString markName(EditorPillLook::Mark m) {
  using M = EditorPillLook::Mark;
  // With no default case the compiler can warn when a mark is added without a name; the empty
  // string after the switch is reached only by a value outside the enum.
  switch (m) {
    case M::spinner:
      return "spinner";
    case M::prismGem:
      return "prismGem";
    case M::redGem:
      return "redGem";
    case M::dimGem:
      return "dimGem";
    case M::wifi:
      return "wifi";
    case M::pause:
      return "pause";
  }
  return {};
}

QString capsuleName(EditorPillLook::Capsule c) {
  using K = EditorPillLook::Capsule;
  switch (c) {
    case K::shimmer:
      return "shimmer";
    case K::agent:
      return "agent";
    case K::strong:
      return "strong";
    case K::strongPressed:
      return "strongPressed";
    case K::alert:
      return "alert";
    case K::alertWash:
      return "alertWash";
    case K::quiet:
      return "quiet";
  }
  return {};
}

QString meterName(EditorPillLook::Meter m) {
  using M = EditorPillLook::Meter;
  switch (m) {
    case M::none:
      // No meter is an empty name rather than a missing one, so pill() fills "meter" in either
      // way.
      return "";
    case M::working:
      return "working";
    case M::assembling:
      return "assembling";
    case M::looking:
      return "looking";
    case M::listening:
      return "listening";
  }
  return {};
}

}  // namespace

int KitOverlays::sliderIndex(int selected, int count) {
  return StopSliderGeometry::index(selected, count);
}

double KitOverlays::sliderUsable(double width) {
  return StopSliderGeometry::usable(width);
}

double KitOverlays::sliderX(int i, int count, double width) {
  return StopSliderGeometry::x(i, count, width);
}

int KitOverlays::sliderStopAt(double x, double width, int count) {
  return StopSliderGeometry::stopAt(x, width, count);
}

int KitOverlays::sliderChoose(int i, int count, int selected, bool enabled) {
  // An int can't say "nothing", so an empty answer becomes -1, which is no stop's index.
  return StopSliderGeometry::choose(i, count, selected, enabled).value_or(-1);
}

QVariantList KitOverlays::qualities() {
  // A string_view need not end in a zero byte, so its length is passed along.
  auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
  QVariantList list;
  for (FilmQuality q : FilmQuality::allCases)
    list.append(QVariantMap{{"value", text(q.rawValue())}, {"name", text(q.label())}, {"sentence", text(q.detail())}});
  return list;
}

QVariantList KitOverlays::toastButtons(const QVariant& actionTitle, bool hasAction, const QVariant& secondTitle,
                                       bool hasSecond) {
  QVariantList list;
  // The namespace is spelled out because the member function of the same name would otherwise hide
  // the free one.
  for (const auto& b :
       korvessan::toastButtons(optionalText(actionTitle), hasAction, optionalText(secondTitle), hasSecond)) {
    QVariantMap m;
    m["title"] = QString::fromStdString(b.title);
    m["role"] = b.role == ToastButton::Role::second   ? "second"
                : b.role == ToastButton::Role::action ? "action"
                                                      : "dismiss";
    list.append(m);
  }
  return list;
}

QVariantMap KitOverlays::pillState(const EditorPillState& state) {
  QVariantMap m;
  for (const auto& [c, name] : caseNames)
    if (c == state.kind) m["kind"] = QString::fromUtf8(name.data(), qsizetype(name.size()));
  m["text"] = QString::fromStdString(state.text);
  // Left out when unknown, so that a view can tell it from a progress of 0.
  if (state.progress) m["progress"] = *state.progress;
  m["count"] = state.count;
  m["total"] = state.total;
  return m;
}

EditorPillState KitOverlays::pillState(const QVariantMap& m) {
  // A missing or unknown kind falls through the search and stays `ready`.
  EditorPillState state = EditorPillState::of(C::ready);
  std::string kind = m.value("kind").toString().toStdString();
  for (const auto& [c, name] : caseNames)
    if (name == kind) state.kind = c;
  state.text = m.value("text").toString().toStdString();
  QVariant progress = m.value("progress");
  if (progress.isValid() && !progress.isNull()) state.progress = progress.toDouble();
  state.count = m.value("count").toInt();
  state.total = m.value("total").toInt();
  return state;
}

QVariantMap KitOverlays::pill(const QVariantMap& stateMap, bool open, const QString& program) {
  EditorPillState state = pillState(stateMap);
  auto look = EditorPillLook::of(state, open);
  QVariantMap m;
  m["text"] = QString::fromStdString(state.words());
  m["label"] = QString::fromStdString(editorPillLabel(state, EditorProgram::fromRaw(program.toStdString())));
  m["mark"] = markName(look.mark);
  m["foreground"] = QString::fromStdString(look.foreground);
  m["capsule"] = capsuleName(look.capsule);
  m["meter"] = meterName(look.meter);
  // The key is absent when there is no fraction; writing 0 instead would show as a measured, empty
  // bar.
  if (look.fraction) m["fraction"] = *look.fraction;
  return m;
}

QString KitOverlays::programName(const QString& program) {
  auto p = EditorProgram::fromRaw(program.toStdString());
  // A name that fromRaw() doesn't know gives an empty string.
  return p ? QString::fromUtf8(p->displayName().data(), qsizetype(p->displayName().size())) : QString();
}

QString KitOverlays::agentIcon(const QString& program) {
  return AgentIcons::source(program);
}

namespace Kit {

void registerOverlayTypes() {
  // The factory runs once for each engine that uses the singleton, and that engine then owns the
  // object and deletes it.
  qmlRegisterSingletonType<KitOverlays>("Korvessan.Kit", 1, 0, "KitOverlays",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KitOverlays; });
  qmlRegisterType<ShimmerRing>("Korvessan.Kit", 1, 0, "ShimmerRing");
  // QML must know the type for its attached property to work, but creating one is refused with
  // this message.
  qmlRegisterUncreatableType<MotionHeld>("Korvessan.Kit", 1, 0, "MotionHeld",
                                         "MotionHeld is only an attached property.");
}

}  // namespace Kit

}  // namespace korvessan
