/*
 * Writes the picture of a time window in a sequence as sorted text lines, and tells without
 * writing them when two films are sure to give the same ones. signature() measures each clip
 * against the window with reach() and writes its times from the window's start. sameWindow() picks
 * its clips through the same leftOut() and reach(), then compares fields with the strict same()
 * overloads. The two have to stay in step: a clip field newly written by signature() must also be
 * compared in sameForLocks(), or sameWindow() could answer true for windows whose lines differ.
 */
#include "core/timeline/SpanSignature.hpp"

#include "core/json/Coding.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>

namespace korvessan::TimelineLocks {

namespace {

// Slack in seconds where clip times meet window edges: a clip that ends at 10.0000004 does not
// reach into a window that starts at 10.
constexpr double micro = 0.000001;

// Four decimals, to absorb the tiny noise of adding and subtracting times: 1.23456 becomes 1.2346.
double quantized(double v) {
  return std::round(v * 10000) / 10000;
}

std::string q(double v) {
  return exactText(quantized(v));
}

double secs(const MediaTime& t) {
  return t.seconds();
}

// For each parameter, the key values at both window edges, then an offset and a value for each key
// inside the window. `at0` and `at1` are in the keys' own time, while `place` turns a key's time
// into timeline time. With a clip at 10 s, source start 2 s, speed 2 and window 11–13, the edges
// are read at 4 and 8, and a key at 6 lands at 12 and is written as offset 1.
JSONValue keyWindow(const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys, double at0, double at1,
                    double windowStart, double windowEnd, const std::function<std::optional<double>(double)>& place) {
  JSONValue out = JSONValue::object();
  if (!keys) return out;
  for (const auto& [name, list] : *keys) {
    JSONValue numbers = JSONValue::array();
    // An empty key list still writes its name with an empty array, so it differs from a parameter
    // that has no list.
    if (!list.empty()) {
      numbers.push_back(quantized(Keyframe::value(list, at0).value_or(0)));
      numbers.push_back(quantized(Keyframe::value(list, at1).value_or(0)));
      for (const Keyframe& k : list) {
        std::optional<double> t = place(k.t);
        // Negating the whole range test also drops a key whose place is NaN, which separate tests
        // for too early and too late would let through.
        if (!t || !(*t >= windowStart - micro && *t <= windowEnd + micro)) continue;
        numbers.push_back(quantized(*t - windowStart));
        numbers.push_back(quantized(k.v));
      }
    }
    out[name] = std::move(numbers);
  }
  return out;
}

std::string text(const JSONValue& v) {
  return canonicalJSON(v);
}

// A value that throws while it is encoded gives "" here, so one bad field does not end the whole
// signature.
template <class T>
std::string encoded(const T& v) {
  try {
    return canonicalJSON(encode(v));
  } catch (const std::exception&) {
    return "";
  }
}

// Declared ahead because the templates call same() on types of other namespaces.
// Argument-dependent lookup does not search this unnamed namespace for them, so an overload has to
// be seen before the template that uses it.
bool same(const JSONValue& a, const JSONValue& b);
bool same(const std::map<std::string, JSONValue>& a, const std::map<std::string, JSONValue>& b);
bool same(const Keyframe& a, const Keyframe& b);
bool same(const std::map<std::string, std::vector<Keyframe>>& a, const std::map<std::string, std::vector<Keyframe>>& b);
bool same(const ClipEffect& a, const ClipEffect& b);
bool same(const ClipTransition& a, const ClipTransition& b);
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b);

// Compares bits, not values: 0.0 and -0.0 differ, as exactText() writes them differently, and a
// NaN equals an identical NaN.
bool same(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
// 1/2 and 2/4 are the same moment but count as different; that only costs sameWindow() a false,
// which promises nothing.
bool same(const MediaTime& a, const MediaTime& b) {
  return a.value == b.value && a.timescale == b.timescale;
}
bool same(const MediaRange& a, const MediaRange& b) {
  return same(a.start, b.start) && same(a.duration, b.duration);
}

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// Strict where JSON's own equality is loose: 1 and 1.0, or 0 and -0, are
// equal values that are written differently.
bool same(const JSONValue& a, const JSONValue& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case JSONValue::value_t::number_float:
      return same(a.get<double>(), b.get<double>());
    case JSONValue::value_t::array:
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                [](const JSONValue& x, const JSONValue& y) { return same(x, y); });
    case JSONValue::value_t::object: {
      if (a.size() != b.size()) return false;
      // The sizes are equal by now, so `y` cannot run past its end while `x` leads the loop.
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x.key() != y.key() || !same(x.value(), y.value())) return false;
      return true;
    }
    default:
      return a == b;
  }
}

bool same(const std::map<std::string, JSONValue>& a, const std::map<std::string, JSONValue>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && same(x.second, y.second);
         });
}

bool same(const Keyframe& a, const Keyframe& b) {
  return same(a.t, b.t) && same(a.v, b.v) && a.ease == b.ease;
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return same(x, y); });
}

bool same(const std::map<std::string, std::vector<Keyframe>>& a,
          const std::map<std::string, std::vector<Keyframe>>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && same(x.second, y.second);
         });
}

bool same(const ClipEffect& a, const ClipEffect& b) {
  return a.id == b.id && a.name == b.name && same(a.params, b.params) && same(a.keys, b.keys) && a.source == b.source &&
         a.data == b.data;
}

// The type's own == runs first, then the numbers and JSON values again bit by bit, since == on
// doubles takes 0.0 and -0.0 as equal.
bool same(const ClipTransition& a, const ClipTransition& b) {
  return a == b && a.type == b.type && a.frames == b.frames && same(a.before, b.before) && same(a.after, b.after) &&
         a.source == b.source && same(a.params, b.params) && a.file == b.file;
}

bool same(const TrackSettings& a, const TrackSettings& b) {
  return a == b && same(a.effects, b.effects) && a.aboveLook == b.aboveLook && same(a.gainDB, b.gainDB) &&
         same(a.gainKeys, b.gainKeys);
}

std::set<std::string> graphicsOf(const Project& project) {
  std::set<std::string> ids;
  for (const MediaAsset& asset : project.assets)
    if (asset.graphic) ids.insert(asset.id);
  return ids;
}

// Where a clip lies against a window, and whether it writes a line there.
struct Reach {
  MediaTime clipEndTime;
  // `low` and `high` span picture and sound together, so a clip can reach the window by its sound
  // alone.
  double clipStart, clipEnd, low, high;
  // At most one of the three is true, and signature() chooses the form of the line by it.
  bool inside, beginsAtEnd, endsAtStart;
  bool any() const { return inside || beginsAtEnd || endsAtStart; }
};

Reach reach(const Clip& clip, double start, double end) {
  Reach r;
  MediaRange sound = clip.soundRange();
  MediaTime soundEndTime = sound.start + sound.duration;
  r.clipEndTime = clip.start + clip.duration();
  r.clipStart = secs(clip.start);
  r.clipEnd = secs(r.clipEndTime);
  double soundStart = secs(sound.start);
  double soundEnd = secs(soundEndTime);
  r.low = soundStart < r.clipStart ? soundStart : r.clipStart;
  // The sound's end counts only when its timescale is usable; otherwise the picture's end stands.
  r.high = soundEndTime.timescale >= 1 && !(r.clipEnd > soundEnd) ? soundEnd : r.clipEnd;
  // Touching is not reaching: for window 10–20, a clip from 20 to 25 without a sound lead is not
  // inside.
  r.inside = r.low < end - micro && r.high > start + micro;
  // A clip that starts right at the window's end still matters when its transition begins before
  // the cut: with `before` at 0.5 and the end at 20, it covers the window's last half second.
  r.beginsAtEnd = !r.inside && std::abs(r.clipStart - end) < micro &&
                  ((clip.transition && clip.transition->before > 0) || clip.soundLead.value_or(0) > 0);
  r.endsAtStart = !r.inside && !r.beginsAtEnd && std::abs(r.clipEnd - start) < micro && clip.soundTail.value_or(0) > 0;
  return r;
}

// Titles and graphics over the picture write nothing while graphics are open.
bool leftOut(const Clip& clip, bool graphicsOpen, const std::set<std::string>& graphicIDs) {
  // Audio clips are left out whether graphics are open or not. A title or graphic on layer 0 is
  // the picture itself and still counts.
  return clip.kind == ClipKind::audio ||
         (graphicsOpen && clip.layer >= 1 &&
          (clip.kind == ClipKind::title || (clip.assetID && graphicIDs.count(*clip.assetID))));
}

bool reaches(const Clip& clip, double start, double end, bool graphicsOpen, const std::set<std::string>& graphicIDs) {
  return !leftOut(clip, graphicsOpen, graphicIDs) && reach(clip, start, end).any();
}

}  // namespace

// Stricter than the written lines: the id counts here, though signature() does not write it. An
// absent aboveLook equals false, because both are written as "false".
bool sameForLocks(const Clip& a, const Clip& b) {
  return a.id == b.id && a.kind == b.kind && a.layer == b.layer && a.assetID == b.assetID && a.title == b.title &&
         same(a.start, b.start) && same(a.sourceRange, b.sourceRange) && same(a.speed, b.speed) &&
         same(a.hold, b.hold) && same(a.soundLead, b.soundLead) && same(a.soundTail, b.soundTail) &&
         a.framing == b.framing && a.blend == b.blend && a.aboveLook.value_or(false) == b.aboveLook.value_or(false) &&
         same(a.effects, b.effects) && same(a.transition, b.transition);
}

bool sameForLocks(const std::optional<std::map<std::string, TrackSettings>>& a,
                  const std::optional<std::map<std::string, TrackSettings>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->size() == b->size() && std::equal(a->begin(), a->end(), b->begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && same(x.second, y.second);
         });
}

bool sameWindow(const Sequence& before, const Project& beforeFilm, const Sequence& after, const Project& afterFilm,
                double start, double end, bool graphicsOpen) {
  std::set<std::string> graphicIDs;
  if (graphicsOpen) {
    graphicIDs = graphicsOf(beforeFilm);
    // The graphic ids decide which clips leftOut() skips, so with another set the same clips could
    // give different lines.
    if (graphicIDs != graphicsOf(afterFilm)) return false;
  }
  // Compares the audio tracks too, though signature() writes only the V ones; a change there just
  // gives a false.
  if (!sameForLocks(before.tracks, after.tracks)) return false;
  auto a = before.clips.begin(), b = after.clips.begin();
  // Walks both clip lists in stored order, skips clips that do not reach the window and compares
  // the rest in pairs. Both lists have to run out together, since a clip left over on one side is
  // a line the other lacks. The same clips stored in another order give false, even where the
  // sorted signatures would match.
  for (;;) {
    while (a != before.clips.end() && !reaches(*a, start, end, graphicsOpen, graphicIDs)) ++a;
    while (b != after.clips.end() && !reaches(*b, start, end, graphicsOpen, graphicIDs)) ++b;
    if (a == before.clips.end() || b == after.clips.end()) return a == before.clips.end() && b == after.clips.end();
    if (!sameForLocks(*a, *b)) return false;
    ++a;
    ++b;
  }
}

std::string exactText(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, ec == std::errc() ? end : buffer);
  // 2 is printed as "2" and becomes "2.0", while 0.1 and 1e+30 already show that they are not
  // integers. NaN and infinity stay bare words.
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string canonicalJSON(const JSONValue& value) {
  try {
    return json::dump(value);
  } catch (const std::exception&) {
    return "";
  }
}

std::vector<std::string> signature(const Sequence& sequence, const Project& project, double start, double end,
                                   bool graphicsOpen) {
  std::set<std::string> graphicIDs;
  if (graphicsOpen) graphicIDs = graphicsOf(project);

  std::vector<std::string> lines;
  for (const Clip& clip : sequence.clips) {
    if (leftOut(clip, graphicsOpen, graphicIDs)) continue;
    const Reach r = reach(clip, start, end);
    // Most of a cut lies outside the window and writes no line.
    if (!r.any()) continue;
    const double clipStart = r.clipStart, clipEnd = r.clipEnd, low = r.low, high = r.high;
    const MediaTime& clipEndTime = r.clipEndTime;
    const bool inside = r.inside, beginsAtEnd = r.beginsAtEnd;
    double sourceStart = secs(clip.sourceRange.start);
    // The source time shown at timeline time `t`. A held clip shows one frame throughout, so its
    // source time does not move.
    auto sourceAt = [&](double t) { return clip.hold ? sourceStart : sourceStart + (t - clipStart) * clip.speed; };
    // The inverse of sourceAt(), for keyWindow(). A held clip has no such inverse: its keys all
    // land on the clip's start, or nowhere when that is NaN.
    auto timelineAt = [&](double k) -> std::optional<double> {
      if (clip.hold) return std::isnan(clipStart) ? std::nullopt : std::optional<double>(clipStart);
      return clipStart + (k - sourceStart) / clip.speed;
    };
    auto edgeIn = [&] { return encoded(clip.transition) + "|" + exactText(clip.soundLead.value_or(0)); };
    JSONValue line = JSONValue::object();
    line["track"] = clip.trackName();
    if (inside) {
      // The first moment of the window that the clip covers. For window 10–20 and a clip from 8 to
      // 14 with source start 3 and speed 1, `at` is 0.0, `len` is 4.0 and `src` is 5.0.
      double a = std::max(low, start);
      line["asset"] = clip.assetID.value_or("");
      line["title"] = clip.title.value_or("");
      line["at"] = q(a - start);
      line["len"] = q(std::min(end, high) - a);
      line["src"] = q(sourceAt(a));
      line["speed"] = exactText(clip.speed);
      line["hold"] = exactText(clip.hold ? secs(*clip.hold) : 0.0);
      line["framing"] = encoded(clip.framing);
      if (clip.blend) line["blend"] = *clip.blend;
      line["above"] = clip.aboveLook.value_or(false) ? "true" : "false";
      JSONValue fx = JSONValue::array();
      if (clip.effects)
        for (const ClipEffect& effect : *clip.effects)
          fx.push_back({effect.name, encoded(effect.params), text(JSONValue(effect.source.value_or(""))),
                        text(keyWindow(effect.keys, sourceAt(start), sourceAt(end), start, end, timelineAt))});
      line["fx"] = text(fx);
      // `in` and `out` appear only where the clip's own edge lies in the window, so a new
      // transition on a clip that began earlier leaves this window's lines alone.
      if (clip.start.timescale >= 1 && clipStart >= start - micro) line["in"] = edgeIn();
      if (clipEndTime.timescale >= 1 && clipEnd <= end + micro) line["out"] = exactText(clip.soundTail.value_or(0));
    } else if (beginsAtEnd) {
      line["edgeIn"] = edgeIn();
    } else {
      // endsAtStart is the one case left, and it requires a soundTail above 0, so there is a value
      // to read.
      line["edgeOut"] = exactText(*clip.soundTail);
    }
    lines.push_back(text(line));
  }

  // Track lines have no time test: a V track with settings writes its line whichever window is
  // asked for.
  if (sequence.tracks)
    for (const auto& [name, track] : *sequence.tracks) {
      bool says = (track.effects && !track.effects->empty()) || track.aboveLook || track.gainDB ||
                  (track.gainKeys && !track.gainKeys->empty()) || track.ducked;
      if (!says || name.rfind("V", 0) != 0) continue;
      JSONValue fx = JSONValue::array();
      // Track keys are in timeline time already, so they are placed as they stand and sampled at
      // the window's own edges.
      if (track.effects)
        for (const ClipEffect& effect : *track.effects)
          fx.push_back({effect.name, encoded(effect.params),
                        text(keyWindow(effect.keys, start, end, start, end,
                                       [](double k) { return std::optional<double>(k); }))});
      JSONValue line = {
          {"track", name}, {"fx", text(fx)}, {"above", track.aboveLook.value_or(false) ? "true" : "false"}};
      lines.push_back(text(line));
    }
  // Sorting makes the stored order of the clips irrelevant to whoever compares two signatures.
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace korvessan::TimelineLocks
