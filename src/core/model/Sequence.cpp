/*
 * Answers questions about a sequence by scanning its clips: how long it runs, which frame layout
 * applies when, and which layer carries the story. It also looks up track settings and converts
 * both types to JSON, back, and into a hash. Nothing is cached, so each answer reflects the clips
 * as they are at the call. Clips need not be stored in time order.
 */
#include "core/model/Sequence.hpp"

#include <algorithm>

namespace korvessan {

// An effects or gainKeys list that is present but has no entries counts as nothing set.
bool TrackSettings::isEmpty() const {
  return (!effects || effects->empty()) && !aboveLook && !gainDB && (!gainKeys || gainKeys->empty()) && !ducked;
}

Sequence::Sequence(std::string id_, std::string name_, int64_t width_, int64_t height_, FrameRate frameRate_,
                   std::vector<Clip> clips_)
    : id(std::move(id_)),
      name(std::move(name_)),
      width(width_),
      height(height_),
      frameRate(frameRate_),
      clips(std::move(clips_)) {}

// Takes the latest clip end, not a sum of lengths: ends at 4, 9 and 7 s give 9 s. Invalid times
// sort last, so a single invalid end makes the result invalid.
MediaTime Sequence::duration() const {
  if (clips.empty()) return MediaTime::zero;
  MediaTime latest = clips.front().end();
  for (size_t i = 1; i < clips.size(); ++i) {
    MediaTime end = clips[i].end();
    if (latest < end) latest = end;  // on a tie the earlier clip's value stays
  }
  return latest;
}

// Returns a copy, or default settings for a track with no entry, so edits to the result do not
// reach the sequence.
TrackSettings Sequence::track(std::string_view trackName) const {
  if (tracks) {
    auto it = tracks->find(std::string(trackName));
    if (it != tracks->end()) return it->second;
  }
  return {};
}

std::vector<LayoutSpan> Sequence::layoutSpans() const {
  std::vector<const Clip*> laid;
  for (const Clip& clip : clips)
    if (clip.layout) laid.push_back(&clip);
  // A stable sort keeps clips that start together in stored order, which decides whose layout
  // opens a span first.
  std::stable_sort(laid.begin(), laid.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::vector<LayoutSpan> spans;
  for (const Clip* clip : laid) {
    double s = clip->start.seconds(), e = clip->end().seconds();
    // Only the last span is compared, with a microsecond of slack for rounding: 0 to 2 s and
    // 2.0000005 to 5 s with the same layout join into 0 to 5 s.
    if (!spans.empty() && spans.back().layout == clip->layout->layout && s <= spans.back().end + 0.000001) {
      // The maximum matters when a clip lies inside the span: 0 to 10 s followed by 2 to 5 s must
      // still end at 10.
      spans.back().end = std::max(spans.back().end, e);
    } else {
      spans.push_back(LayoutSpan{s, e, clip->layout->layout, clip->layout->byDirector.value_or(false)});
    }
  }
  return spans;
}

// The first match in stored order wins, whatever its layer or start.
std::optional<FrameLayout> Sequence::layout(double t) const {
  for (const Clip& clip : clips) {
    if (!clip.layout) continue;
    const MediaTime end = clip.end();
    if (clip.start.timescale < 1 || end.timescale < 1) continue;
    // Both edges sit a nanosecond early, so a time that rounding put just under a join falls to
    // the clip starting there, not the one ending.
    if (clip.start.seconds() - 0.000000001 <= t && t < end.seconds() - 0.000000001) return clip.layout->layout;
  }
  return std::nullopt;
}

// Video clips without an asset are passed over: with one on layer 0 and asset clips on 1 and 2,
// the answer is 1.
int64_t Sequence::storyLayer() const {
  std::optional<int64_t> lowest;
  for (const auto& c : clips)
    if (c.kind == ClipKind::video && c.assetID && (!lowest || c.layer < *lowest)) lowest = c.layer;
  return lowest.value_or(0);
}

void toJSON(JSONValue& out, const TrackSettings& t) {
  out = JSONValue::object();
  put(out, "effects", t.effects);
  put(out, "aboveLook", t.aboveLook);
  put(out, "gainDB", t.gainDB);
  put(out, "gainKeys", t.gainKeys);
  put(out, "ducked", t.ducked);
}

void fromJSON(const JsonIn& in, TrackSettings& t) {
  in.opt("effects", t.effects);
  in.opt("aboveLook", t.aboveLook);
  in.opt("gainDB", t.gainDB);
  in.opt("gainKeys", t.gainKeys);
  in.opt("ducked", t.ducked);
}

void feed(HashFeed& h, const TrackSettings& t) {
  h(t.effects, t.aboveLook, t.gainDB, t.gainKeys, t.ducked);
}

void toJSON(JSONValue& out, const Sequence& s) {
  out = JSONValue::object();
  put(out, "id", s.id);
  put(out, "name", s.name);
  put(out, "width", s.width);
  put(out, "height", s.height);
  put(out, "frameRate", s.frameRate);
  put(out, "clips", s.clips);
  put(out, "tracks", s.tracks);
  put(out, "mixGainDB", s.mixGainDB);
}

// tracks and mixGainDB use opt, so a sequence stored without them can be read.
void fromJSON(const JsonIn& in, Sequence& s) {
  in.req("id", s.id);
  in.req("name", s.name);
  in.req("width", s.width);
  in.req("height", s.height);
  in.req("frameRate", s.frameRate);
  in.req("clips", s.clips);
  in.opt("tracks", s.tracks);
  in.opt("mixGainDB", s.mixGainDB);
}

void feed(HashFeed& h, const Sequence& s) {
  h(s.id, s.name, s.width, s.height, s.frameRate, s.clips, s.tracks, s.mixGainDB);
}

}  // namespace korvessan
