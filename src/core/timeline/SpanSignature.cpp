#include "core/timeline/SpanSignature.hpp"

#include "core/json/Coding.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>

namespace korvessan::TimelineLocks {

namespace {

constexpr double micro = 0.000001;

double quantized(double v) { return std::round(v * 10000) / 10000; }

std::string q(double v) { return exactText(quantized(v)); }

double secs(const MediaTime& t) { return t.seconds(); }

JSONValue keyWindow(const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys, double at0,
                    double at1, double windowStart, double windowEnd,
                    const std::function<std::optional<double>(double)>& place) {
  JSONValue out = JSONValue::object();
  if (!keys) return out;
  for (const auto& [name, list] : *keys) {
    JSONValue numbers = JSONValue::array();
    if (!list.empty()) {
      numbers.push_back(quantized(Keyframe::value(list, at0).value_or(0)));
      numbers.push_back(quantized(Keyframe::value(list, at1).value_or(0)));
      for (const Keyframe& k : list) {
        std::optional<double> t = place(k.t);
        if (!t || !(*t >= windowStart - micro && *t <= windowEnd + micro)) continue;
        numbers.push_back(quantized(*t - windowStart));
        numbers.push_back(quantized(k.v));
      }
    }
    out[name] = std::move(numbers);
  }
  return out;
}

std::string text(const JSONValue& v) { return canonicalJSON(v); }

template <class T> std::string encoded(const T& v) {
  try {
    return canonicalJSON(encode(v));
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::string exactText(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, ec == std::errc() ? end : buffer);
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
  if (graphicsOpen)
    for (const MediaAsset& asset : project.assets)
      if (asset.graphic) graphicIDs.insert(asset.id);

  std::vector<std::string> lines;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind == ClipKind::audio) continue;
    if (graphicsOpen && clip.layer >= 1 &&
        (clip.kind == ClipKind::title || (clip.assetID && graphicIDs.count(*clip.assetID))))
      continue;
    MediaRange sound = clip.soundRange();
    MediaTime soundEndTime = sound.start + sound.duration;
    MediaTime clipEndTime = clip.start + clip.duration();
    double clipStart = secs(clip.start);
    double clipEnd = secs(clipEndTime);
    double soundStart = secs(sound.start);
    double soundEnd = secs(soundEndTime);
    double low = soundStart < clipStart ? soundStart : clipStart;
    double high = soundEndTime.timescale >= 1 && !(clipEnd > soundEnd) ? soundEnd : clipEnd;
    double sourceStart = secs(clip.sourceRange.start);
    auto sourceAt = [&](double t) { return clip.hold ? sourceStart : sourceStart + (t - clipStart) * clip.speed; };
    auto timelineAt = [&](double k) -> std::optional<double> {
      if (clip.hold) return std::isnan(clipStart) ? std::nullopt : std::optional<double>(clipStart);
      return clipStart + (k - sourceStart) / clip.speed;
    };
    auto edgeIn = [&] { return encoded(clip.transition) + "|" + exactText(clip.soundLead.value_or(0)); };

    const bool inside = low < end - micro && high > start + micro;
    const bool beginsAtEnd = !inside && std::abs(clipStart - end) < micro &&
                             ((clip.transition && clip.transition->before > 0) || clip.soundLead.value_or(0) > 0);
    const bool endsAtStart =
        !inside && !beginsAtEnd && std::abs(clipEnd - start) < micro && clip.soundTail.value_or(0) > 0;
    // Most of a cut lies outside the window and writes no line.
    if (!inside && !beginsAtEnd && !endsAtStart) continue;
    JSONValue line = JSONValue::object();
    line["track"] = clip.trackName();
    if (inside) {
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
      if (clip.start.timescale >= 1 && clipStart >= start - micro) line["in"] = edgeIn();
      if (clipEndTime.timescale >= 1 && clipEnd <= end + micro) line["out"] = exactText(clip.soundTail.value_or(0));
    } else if (beginsAtEnd) {
      line["edgeIn"] = edgeIn();
    } else {
      line["edgeOut"] = exactText(*clip.soundTail);
    }
    lines.push_back(text(line));
  }

  if (sequence.tracks)
    for (const auto& [name, track] : *sequence.tracks) {
      bool says = (track.effects && !track.effects->empty()) || track.aboveLook || track.gainDB ||
                  (track.gainKeys && !track.gainKeys->empty()) || track.ducked;
      if (!says || name.rfind("V", 0) != 0) continue;
      JSONValue fx = JSONValue::array();
      if (track.effects)
        for (const ClipEffect& effect : *track.effects)
          fx.push_back({effect.name, encoded(effect.params),
                        text(keyWindow(effect.keys, start, end, start, end,
                                       [](double k) { return std::optional<double>(k); }))});
      JSONValue line = {{"track", name}, {"fx", text(fx)}, {"above", track.aboveLook.value_or(false) ? "true" : "false"}};
      lines.push_back(text(line));
    }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace korvessan::TimelineLocks
