/*
 * Decides which spans of a cut have to be rendered, and writes the notes on what the timeline
 * won't carry. Reasons and transitions of picture clips become raw spans, which are snapped to
 * frames, merged, and widened around the dissolves that go across. Only then are they numbered and
 * named. The notes come last because several depend on whether a clip ended up inside a render.
 * The tests for picture, bottom layer, audible sound and crossing dissolves are also used when the
 * pieces are laid out, so a change here shifts both.
 */
#include "core/interchange/Plan.hpp"

#include "core/edit/CutTimecode.hpp"
#include "core/interchange/Values.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace korvessan::Interchange {

namespace {

constexpr double kTouchingSeconds = 1e-9;
constexpr double afterStart = 1e-6;

bool isFinishing(const ClipEffect& effect) {
  // Finishing effects never cause a render by themselves; plan() mentions them in its notes
  // instead.
  return effect.name.starts_with("filter.") || effect.name == "sharpen";
}

bool keyed(const ClipEffect& effect, std::string_view key) {
  if (!effect.keys) return false;
  auto it = effect.keys->find(std::string(key));
  // A key list that exists but is empty counts as not keyed.
  return it != effect.keys->end() && !it->second.empty();
}

std::string pathStem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  // Only the last dot ends the stem, so "fx/warm.v2.txt" gives "warm.v2". A dot in front is part
  // of the name: ".warm" stays whole.
  return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

// Start and end in seconds, when both are finite and in order.
struct Times {
  double start = 0, end = 0;
};
std::optional<Times> finiteTimes(const Clip& clip) {
  double start = clip.start.seconds(), end = clip.end().seconds();
  // Equal start and end pass here; a span without length is dropped later, after snapping.
  if (!std::isfinite(start) || !std::isfinite(end) || end < start) return std::nullopt;
  return Times{start, end};
}

std::optional<double> snapped(double seconds, FrameRate rate) {
  // Goes to a frame count and back to seconds, so edges on the same frame come out as the same
  // number. A time that has no frame gives nullopt rather than an exception.
  auto frames = Rational::framesIf(seconds, rate);
  if (!frames) return std::nullopt;
  try {
    return Rational::of(*frames, rate).seconds();
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

std::optional<std::string> transitionReason(const Clip& clip, int64_t bottom) {
  if (!clip.transition) return std::nullopt;
  const ClipTransition& t = clip.transition.value();
  if (t.type == "dissolve") {
    // A dissolve goes across only on the bottom layer and after the very start; elsewhere it is a
    // reason to render.
    if (crossesAsDissolve(clip, bottom)) return std::nullopt;
    return "a dissolve";
  }
  if (t.type == "dipToBlack") return "a dip to black";
  if (t.type == "dipToWhite") return "a dip to white";
  if (t.type == "shader") {
    std::string named = t.file ? pathStem(*t.file) : "";
    return "a " + (named.empty() ? std::string("shader") : named) + " transition";
  }
  return "a " + t.type + " transition";
}

void addMissing(std::vector<std::string>& into, const std::vector<std::string>& from) {
  for (const auto& reason : from)
    if (std::find(into.begin(), into.end(), reason) == into.end()) into.push_back(reason);
}

std::vector<Render> merged(std::vector<Render> renders) {
  // The loop below compares each render only with the last one kept, which works because they are
  // sorted by start.
  std::stable_sort(renders.begin(), renders.end(), [](const Render& a, const Render& b) { return a.start < b.start; });
  std::vector<Render> out;
  for (Render& render : renders) {
    // Touching is enough: 0–2 and 2–3 become 0–3. The result takes the higher upToLayer, so it
    // still covers every layer its parts covered, and keeps each reason once in the order met.
    if (!out.empty() && render.start <= out.back().end + kTouchingSeconds) {
      Render& last = out.back();
      last.end = std::max(last.end, render.end);
      last.upToLayer = std::max(last.upToLayer, render.upToLayer);
      addMissing(last.reasons, render.reasons);
    } else {
      out.push_back(std::move(render));
    }
  }
  return out;
}

std::string firstUpper(const std::string& text) {
  if (text.empty()) return text;
  auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells how many bytes the first UTF-8 character has, so that uppercasing gets a
  // whole character. A stray byte counts as one, and the minimum below keeps a cut-off character
  // inside the text.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
  n = std::min(n, text.size());
  return text::uppercased(text.substr(0, n)) + text.substr(n);
}

std::string reasonLabel(const std::string& reason) {
  std::vector<std::string> words;
  std::string word;
  // The added space flushes the last word. The first word is then left out, so "a dip to black"
  // becomes "Dip to black".
  for (char c : reason + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::string rest;
  for (size_t i = 1; i < words.size(); ++i) rest += (i > 1 ? " " : "") + words[i];
  return firstUpper(rest);
}

std::string count(size_t n, const char* one, const char* many) {
  // The singular phrase carries its own "One", the plural gets the number in front: "One shot
  // has", "3 shots have".
  return n == 1 ? std::string(one) : fmt::format("{} {}", n, many);
}

}  // namespace

bool isPicture(const Clip& clip) {
  return clip.kind != ClipKind::audio;
}

int64_t bottomLayer(const Sequence& sequence) {
  std::optional<int64_t> lowest;
  for (const Clip& clip : sequence.clips)
    if (isPicture(clip) && (!lowest || clip.layer < *lowest)) lowest = clip.layer;
  return lowest.value_or(0);
}

bool crossesAsDissolve(const Clip& clip, int64_t bottom) {
  // At the very start there is no earlier picture to dissolve from. A start that is NaN fails the
  // comparison too, so such a dissolve doesn't cross.
  return clip.transition && clip.transition->type == "dissolve" && isPicture(clip) && clip.layer == bottom &&
         clip.start.seconds() > afterStart;
}

const AudioSettings& effectiveSettings(const Clip& clip, const AudioStream& stream) {
  // Overrides are keyed by the stream id written as text. The result refers into the clip or the
  // stream, so it must not outlive them.
  auto it = clip.audioOverrides.find(std::to_string(stream.id));
  return it != clip.audioOverrides.end() ? it->second : stream.settings;
}

const MediaAsset* assetOf(const Project& project, const Clip& clip) {
  // The pointer leads into project.assets and holds only while that list is unchanged. It is null
  // when the clip has no asset id or no asset carries it, so callers must check.
  if (!clip.assetID) return nullptr;
  for (const MediaAsset& asset : project.assets)
    if (asset.id == *clip.assetID) return &asset;
  return nullptr;
}

std::vector<std::string> reasons(const Clip& clip, const Sequence& sequence) {
  std::vector<std::string> out;
  if (!isPicture(clip)) return out;
  if (clip.kind == ClipKind::title) out.push_back("a title");
  if (clip.hold) out.push_back("a freeze");
  // A blend that blendMode() knows is no reason to render.
  if (clip.blend && !blendMode(*clip.blend)) out.push_back("a " + *clip.blend + " blend");
  if (clip.effects)
    for (const ClipEffect& effect : *clip.effects) {
      const std::string& name = effect.name;
      // Finishing effects have an empty branch of their own below. Without it they would reach the
      // last else, which makes a reason of any name it doesn't know.
      if (name == "transform") {
        // Several keyed sides still give one reason, and a crop that isn't keyed gives none.
        for (const char* side : {"crop.l", "crop.r", "crop.t", "crop.b"})
          if (keyed(effect, side)) {
            out.push_back("a moving crop");
            break;
          }
      } else if (name == "mask") {
        out.push_back("a mask");
      } else if (name == "blur") {
        out.push_back("a blur");
      } else if (name == "sharpen" || name.starts_with("filter.")) {
      } else if (name == "stabilize") {
        out.push_back("steadying");
      } else if (name == "pin") {
        out.push_back("a picture pinned in perspective");
      } else if (name == "place" || name == "card") {
        out.push_back("a framed picture");
      } else if (name == "backdrop") {
        out.push_back("a blurred backdrop");
      } else if (name == "shader") {
        out.push_back("a shader");
      } else if (name == "pixelGrid") {
        out.push_back("a pixel grid");
      } else {
        out.push_back(name);
      }
    }
  if (sequence.tracks) {
    auto it = sequence.tracks->find(clip.trackName());
    // One effect on the track that isn't finishing gives every picture clip on that track a reason
    // to render.
    if (it != sequence.tracks->end() && it->second.effects &&
        std::any_of(it->second.effects->begin(), it->second.effects->end(),
                    [](const ClipEffect& e) { return !isFinishing(e); }))
      out.push_back(clip.trackName() + "’s effects");
  }
  std::vector<std::string> unique;
  addMissing(unique, out);
  return unique;
}

bool audible(const Clip& clip, const MediaAsset* asset) {
  if (clip.hold || clip.kind == ClipKind::title || !asset || asset->audio.empty() || asset->isImage) return false;
  // One stream left unmuted is enough, judged by the clip's own overrides where it has them.
  return std::any_of(asset->audio.begin(), asset->audio.end(),
                     [&](const AudioStream& s) { return !effectiveSettings(clip, s).muted; });
}

std::string listed(const std::vector<std::string>& items) {
  if (items.empty()) return "";
  std::string out = items.front();
  // Gives "V1", "V1 and V2" or "V1, V2 and V3".
  for (size_t i = 1; i < items.size(); ++i) out += (i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

std::string finishingLabel(const ClipEffect& effect) {
  if (effect.name == "sharpen") return "sharpening";
  // Seven is the length of "filter.". A filter that LookFilters doesn't know keeps the rest of its
  // name as the label.
  std::string rest = effect.name.size() >= 7 ? effect.name.substr(7) : "";
  if (auto filter = LookFilters::named(rest)) return text::lowercased(std::string(LookFilters::label(*filter)));
  return rest;
}

Plan plan(const Project& project, const Sequence& sequence, const std::optional<LookContext>& looks,
          const Dailies& dailies) {
  const FrameRate rate = sequence.frameRate;
  const int64_t bottom = bottomLayer(sequence);
  double cutEnd = sequence.duration().seconds();
  if (!std::isfinite(cutEnd)) {
    // A clip without a place in the cut leaves the cut without a length of
    // its own; the clips that have one still end somewhere.
    cutEnd = 0;
    for (const Clip& clip : sequence.clips)
      if (auto span = finiteTimes(clip)) cutEnd = std::max(cutEnd, span->end);
  }

  // Raw renders, in the order of the clips.
  std::vector<Render> raw;
  for (const Clip& clip : sequence.clips) {
    if (!isPicture(clip)) continue;
    if (auto span = finiteTimes(clip)) {
      // These reasons need a render over the clip's whole length, while the transition below only
      // needs the time around the clip's start. That is why one clip can add two raw renders.
      auto why = reasons(clip, sequence);
      if (!why.empty()) raw.push_back(Render{"", span->start, span->end, clip.layer, why, ""});
    }
    if (auto reason = transitionReason(clip, bottom)) {
      // A transition whose clip has no place in the cut still has to be seen,
      // so it takes the whole cut.
      const double start = clip.start.seconds();
      // A clip at 10 s with 0.5 s before and after takes 9.5–10.5, held between 0 and the end of
      // the cut.
      const bool placed = std::isfinite(start);
      raw.push_back(Render{"",
                           placed ? std::max(0.0, start - clip.transition->before) : 0.0,
                           placed ? std::min(start + clip.transition->after, cutEnd) : cutEnd,
                           clip.layer,
                           {*reason},
                           ""});
    }
  }
  std::vector<Render> renders;
  for (Render& render : raw) {
    auto start = snapped(render.start, rate), end = snapped(render.end, rate);
    // Spans that snap to a single frame edge have nothing to show and are dropped, as are those
    // that can't be snapped.
    if (!start || !end || !(*start < *end)) continue;
    render.start = *start;
    render.end = *end;
    renders.push_back(std::move(render));
  }

  // Dissolves that go across are never split by a render's edge.
  std::vector<std::pair<double, double>> dissolves;
  for (const Clip& clip : sequence.clips) {
    if (!crossesAsDissolve(clip, bottom)) continue;
    double start = clip.start.seconds();
    // The dissolve's full reach around the clip's start, left unsnapped until a render has to grow
    // to it.
    double from = start - clip.transition->before, to = start + clip.transition->after;
    if (std::isfinite(from) && std::isfinite(to)) dissolves.emplace_back(from, to);
  }
  // A render that grows may now touch another render or reach another dissolve, so merging and
  // growing repeat until a pass changes nothing. This ends because edges only move outward, and
  // only to the snapped edges of a fixed list of dissolves.
  for (;;) {
    renders = merged(std::move(renders));
    bool grew = false;
    for (Render& render : renders)
      for (const auto& [from, to] : dissolves) {
        // A dissolve that merely touches a render, or lies wholly inside it, needs no change. One
        // from 7.5 to 8.5 against a render from 5 to 8 does both, overlapping and sticking out,
        // and the render becomes 5–8.5 where those times fall on frames.
        bool overlaps = from < render.end - kTouchingSeconds && to > render.start + kTouchingSeconds;
        bool sticksOut = from < render.start - kTouchingSeconds || to > render.end + kTouchingSeconds;
        if (!overlaps || !sticksOut) continue;
        auto a = snapped(from, rate), b = snapped(to, rate);
        if (!a || !b) continue;
        double start = std::min(render.start, std::max(0.0, *a)), end = std::max(render.end, *b);
        // Compared after snapping: a dissolve that sticks out by less than snapping shows leaves
        // the edges equal, and so can't keep the loop running.
        if (start != render.start || end != render.end) grew = true;
        render.start = start;
        render.end = end;
      }
    if (!grew) break;
  }

  const double fps = rate.value();
  for (size_t i = 0; i < renders.size(); ++i) {
    Render& render = renders[i];
    // Numbered only now that the renders are merged and in order of start, so ids and names have
    // no gaps.
    render.id = fmt::format("render-{}", i + 1);
    std::string timecode = CutTimecode::string(render.start, fps);
    std::replace(timecode.begin(), timecode.end(), ':', '-');
    // The name shows only the first reason, which after merging comes from the part that starts
    // earliest.
    render.name = fmt::format("{:02d} {} {}", i + 1, reasonLabel(render.reasons.front()), timecode);
  }

  auto rendered = [&](const Clip& clip) {
    auto span = finiteTimes(clip);
    if (!span) return false;
    // One render has to hold the clip from start to end and reach its layer. A clip only partly
    // covered counts as not rendered, because some of it still plays from the timeline and the
    // notes must speak of it.
    return std::any_of(renders.begin(), renders.end(), [&](const Render& r) {
      return r.upToLayer >= clip.layer && r.start - kTouchingSeconds <= span->start &&
             span->end <= r.end + kTouchingSeconds;
    });
  };
  auto take = [&](const Clip& clip) {
    if (clip.assetID) {
      auto it = dailies.takes.find(*clip.assetID);
      // Prefers the code of the take, with its setup code in front if there is one, and falls back
      // on the clip's name.
      if (it != dailies.takes.end() && it->second.code)
        return it->second.setupCode ? *it->second.setupCode + " " + *it->second.code : *it->second.code;
    }
    return clip.name;
  };

  std::vector<std::string> notes;
  // 1. Balance.
  size_t graded = 0;
  // A grade counts when it differs from a default ColorGrade. Clips wholly inside a render are
  // left out, since the render already has their balance.
  for (const Clip& clip : sequence.clips)
    if (clip.kind == ClipKind::video && !rendered(clip) && clip.grade != ColorGrade()) ++graded;
  if (graded > 0)
    notes.push_back(count(graded, "One shot has", "shots have") +
                    " Korvessan’s balance (exposure, contrast, color) in the cut. The timeline has the shots as they "
                    "were shot" +
                    (renders.empty() ? "." : "; the renders have it."));

  // 2–4. Sound of the clips' own streams.
  std::set<std::string> processed;
  size_t someMuted = 0, uneven = 0;
  for (const Clip& clip : sequence.clips) {
    const MediaAsset* asset = assetOf(project, clip);
    if (!asset) continue;
    for (const AudioStream& stream : asset->audio)
      if (effectiveSettings(clip, stream).effects.isActive()) {
        // Sound that belongs to a picture clip is named as A1, whatever the clip's layer. The set
        // keeps each track name once, and one active stream settles it for the clip.
        processed.insert(isPicture(clip) ? "A1" : clip.trackName());
        break;
      }
    if (clip.kind == ClipKind::title) continue;
    size_t muted = 0;
    // Holds the distinct settings of gain and fades among the streams that are heard; more than
    // one means the clip can't be matched by a single level.
    std::set<std::tuple<double, double, double>> levels;
    for (const AudioStream& stream : asset->audio) {
      const AudioSettings& s = effectiveSettings(clip, stream);
      if (s.muted) {
        ++muted;
      } else {
        levels.emplace(s.gainDB, s.fadeIn, s.fadeOut);
      }
    }
    // Counts only a mixture: of three streams, one or two muted count, none or all three don't.
    if (asset->audio.size() >= 2 && muted >= 1 && muted < asset->audio.size()) ++someMuted;
    if (levels.size() > 1) ++uneven;
  }
  if (!processed.empty()) {
    std::string labels;
    for (const auto& name : processed) labels += (labels.empty() ? "" : " and ") + name;
    notes.push_back("Some sound on " + labels +
                    " has Korvessan’s EQ, compressor or limiter. The sound stems have it; the timeline’s clips don’t.");
  }
  if (someMuted > 0)
    notes.push_back(count(someMuted, "One clip plays", "clips play") +
                    " only some of its sound tracks in the cut; the timeline brings all of them. The sound stems have "
                    "it as the cut plays it.");
  if (uneven > 0)
    notes.push_back(count(uneven, "One clip has", "clips have") +
                    " sound tracks at different levels; the timeline sets them all to the first one’s. The sound stems "
                    "have them as the cut plays them.");

  // 5. Joined music.
  std::set<std::string> joined;
  for (const Clip& clip : sequence.clips)
    if (clip.joined.value_or(false)) joined.insert(clip.trackName());
  if (!joined.empty())
    notes.push_back("The music on " + listed({joined.begin(), joined.end()}) +
                    " is joined at its bars to fit its length. The sound files have each join exactly; the timeline "
                    "puts them on the nearest frame, with a crossfade of a frame.");

  // 6. Ducking.
  std::vector<std::string> ducked;
  if (sequence.tracks)
    for (const auto& [name, settings] : *sequence.tracks)
      if (settings.ducked) ducked.push_back(name);
  if (!ducked.empty()) notes.push_back("Ducking on " + listed(ducked) + " is in each clip’s volume keys.");

  // 7. Look filters.
  if (looks && looks->look.film) {
    std::vector<std::string> labels;
    for (const ActiveFilter& entry : looks->look.film->active())
      labels.push_back(text::lowercased(std::string(LookFilters::label(entry.filter))));
    if (!labels.empty()) notes.push_back("The look also has " + listed(labels) + ", which the LUT doesn’t carry.");
  }

  // 8. Finishing effects of whole tracks.
  if (sequence.tracks)
    for (const auto& [name, settings] : *sequence.tracks) {
      std::vector<std::string> labels;
      if (settings.effects)
        for (const ClipEffect& effect : *settings.effects)
          if (isFinishing(effect)) labels.push_back(finishingLabel(effect));
      if (labels.empty()) continue;
      // A track without clips gets no note. A single clip inside a render is enough for the
      // sentence to mention the renders.
      bool any = false, covered = false;
      for (const Clip& clip : sequence.clips)
        if (clip.trackName() == name) {
          any = true;
          covered = covered || rendered(clip);
        }
      if (!any) continue;
      notes.push_back(name + " has " + listed(labels) + " over all of it" +
                      (covered ? ", except in the renders, which already have it." : "."));
    }

  // 9. Finishing effects of single clips.
  std::map<std::string, std::vector<std::string>> entries;
  for (const Clip& clip : sequence.clips) {
    // Clips inside a render are skipped, as the render already shows their finishing.
    if (!clip.effects || rendered(clip)) continue;
    for (const ClipEffect& effect : *clip.effects)
      if (isFinishing(effect)) entries[finishingLabel(effect)].push_back(take(clip));
  }
  for (const auto& [name, takes] : entries) {
    // The number counts every entry while the brackets show each take once: three clips from two
    // takes read "3 shots have grain (12A 1 and 12A 2)".
    std::set<std::string> distinct(takes.begin(), takes.end());
    notes.push_back(count(takes.size(), "One shot has", "shots have") + " " + name + " (" +
                    listed({distinct.begin(), distinct.end()}) + ").");
  }

  return Plan{std::move(renders), std::move(notes)};
}

}  // namespace korvessan::Interchange
