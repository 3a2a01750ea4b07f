/*
 * Pure functions behind the screening: each answers from its arguments alone, except the idle
 * time, which also reads the factory default. Times are in seconds, and out-of-range input is
 * mostly clamped or answered with a fallback instead of an error.
 */
#include "app/rooms/cut/ScreeningRules.hpp"

#include "core/store/InterfaceDefaults.hpp"

#include <QList>
#include <QString>
#include <Qt>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvessan::ScreeningRules {

// Text keeps only its digits and points: "2.5 s" gives 2.5 and "-3" gives 3, since the sign is
// dropped. A stored value that is neither number nor text gives the factory value.
double hideAfter(const std::optional<SettingsStore::Value>& stored) {
  const double factory = std::get<double>(*InterfaceDefaults::of("hideControlsAfter"));
  if (!stored) return factory;
  if (auto* d = std::get_if<double>(&*stored)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&*stored)) return double(*i);
  auto* text = std::get_if<std::string>(&*stored);
  if (!text) return factory;
  // Any number character counts, but only ASCII digits make a decimal.
  std::string kept;
  // One number character outside ASCII, such as an Arabic-Indic digit, makes the whole text 0,
  // even among ordinary digits.
  bool foreign = false;
  for (char32_t c : QString::fromStdString(*text).toUcs4()) {
    if (c == U'.') {
      kept += '.';
    } else if (QChar::isNumber(c)) {
      if (c >= U'0' && c <= U'9')
        kept += char(c);
      else
        foreign = true;
    }
  }
  if (foreign || kept.empty()) return 0;
  double value = 0;
  auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value, std::chars_format::fixed);
  // The parse must use up everything kept: "1.2.3" stops at the second point and gives 0, as does
  // a number too large for a double.
  if (error != std::errc() || end != kept.data() + kept.size() || !std::isfinite(value)) return 0;
  return value;
}

KeyDecision decideKey(const KeyPress& press, bool typing) {
  if (typing || press.control) return {};
  auto handled = [](KeyAction a) { return KeyDecision{true, a, false}; };
  switch (press.key) {
    case Qt::Key_Space:
      return handled(KeyAction::togglePlayback);
    case Qt::Key_Escape:
      return handled(KeyAction::end);
    case Qt::Key_Left:
      return handled(press.shift ? KeyAction::previousScene : KeyAction::seekBack);
    case Qt::Key_Right:
      return handled(press.shift ? KeyAction::nextScene : KeyAction::seekForward);
    default:
      break;
  }
  // Letters go by what the press types, not by the key code, so they follow the keyboard layout,
  // and N and n are the same. Text that is empty or longer than one character falls through to
  // waking the controls.
  const QString lower = QString::fromStdString(press.text).toLower();
  if (lower.size() == 1) {
    switch (lower.at(0).unicode()) {
      case 'n':
        return handled(KeyAction::mark);
      case 'j':
        return handled(KeyAction::shuttleBack);
      case 'k':
        return handled(KeyAction::stop);
      case 'l':
        return handled(KeyAction::shuttleForward);
      case 'f':
        return handled(KeyAction::fullScreen);
      case 'w':
        return handled(KeyAction::end);
      default:
        break;
    }
  }
  return {false, KeyAction::none, true};
}

float shuttleBack(bool playing, float rate) {
  // Repeated presses give −1, −2, −4 and then stay at −4; from a pause or forward play it starts
  // again at −1.
  if (playing && rate < 0) return std::max(2 * rate, -4.0f);
  return -1;
}

float shuttleForward(bool playing, float rate) {
  // Slower forward play, such as 0.5, goes to 1 first instead of doubling.
  if (playing && rate >= 1) return std::min(2 * rate, 4.0f);
  return 1;
}

// Widths share what the gaps leave. Scenes 0–10 and 10–30 over a width of 302 leave 300 points, so
// 100 and 200; time 20 is halfway through the second, at 102 + 100 = 202.
double stripX(double t, const std::vector<StripScene>& scenes, double duration, double width) {
  double total = duration;
  for (const auto& s : scenes) total = std::max(total, s.end);
  // Written as a negated test so that NaN is caught along with zero, before the divisions below.
  if (!(total > 0.001)) total = 0.001;
  const double gaps = scenes.empty() ? 0 : 2.0 * double(scenes.size() - 1);
  const double usable = std::max(width - gaps, 1.0);
  if (scenes.empty()) return t * usable / total;
  double left = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const auto& s = scenes[i];
    const double w = usable * std::max(s.end - s.start, 0.0) / total;
    // The last scene takes any later time, and the clamp holds it at that scene's right edge. A
    // time between two scenes lands on the next one's left edge.
    if (t < s.end || i + 1 == scenes.size()) {
      const double length = s.end - s.start > 0.0001 ? s.end - s.start : 0.0001;
      const double fraction = std::clamp((t - s.start) / length, 0.0, 1.0);
      return left + w * fraction;
    }
    left += w + 2;
  }
  return left;
}

std::optional<double> jumpScene(const std::vector<StripScene>& scenes, double position, int by) {
  if (scenes.empty()) return std::nullopt;
  // A position inside no scene, such as the film's very end, counts as the last scene.
  std::size_t current = scenes.size() - 1;
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].start <= position && position < scenes[i].end) {
      current = i;
      break;
    }
  long target = long(current) + by;
  // More than a second into a scene, a step back returns to its own start. With starts at 0 and
  // 10, going back from 14 gives 10, and from 10.5 gives 0.
  if (by < 0 && position - scenes[current].start > 1) target = long(current);
  if (target < 0 || target >= long(scenes.size())) return std::nullopt;
  return scenes[std::size_t(target)].start;
}

MarkChoice markChoice(std::optional<double> lastTime, double position) {
  if (lastTime) {
    // The distance counts both ways, so seeking to just before the last mark is treated the same.
    // Exactly 0.5 shows the last mark again and exactly 1 drops a new one.
    const double apart = std::abs(position - *lastTime);
    if (apart < 0.5) return MarkChoice::nothing;
    if (apart < 1) return MarkChoice::showLast;
  }
  return MarkChoice::drop;
}

std::string spoken(double seconds) {
  // Past 2^62 seconds the playhead never goes; keep the cast defined.
  double clamped = std::isnan(seconds) || seconds < 0 ? 0 : std::min(seconds, 4.0e18);
  // The cast cuts the fraction off: 59.9 is "59 seconds", 90 is "1 minute 30" and 120 is "2
  // minutes".
  const auto s = static_cast<long long>(clamped);
  const long long m = s / 60, r = s % 60;
  if (m == 0) return r == 1 ? "1 second" : std::to_string(r) + " seconds";
  std::string out = m == 1 ? "1 minute" : std::to_string(m) + " minutes";
  if (r > 0) out += " " + std::to_string(r);
  return out;
}

std::string markCount(int marks) {
  if (marks <= 0) return "No marks";
  if (marks == 1) return "1 mark";
  return std::to_string(marks) + " marks";
}

}  // namespace korvessan::ScreeningRules
