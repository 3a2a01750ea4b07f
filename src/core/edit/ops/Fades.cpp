// How the cut's sound plays: fades on a clip (and the song parts that share
// its edge), music ducked under the dialogue, and one sound stream's settings.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/edit/ops/SoundKeys.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

namespace korvessan {

namespace {

// A held clip counts as silent even when its media has audio streams. A null asset is allowed and
// also means no sound, so callers can pass a lookup result straight in.
bool hasSound(const Clip& clip, const MediaAsset* asset) {
  return !clip.hold && asset && !asset->audio.empty();
}

// Layers count from 0 and track names from 1, so layer 1 reads "A2".
std::string soundTrack(int64_t layer) {
  return "A" + std::to_string(layer + 1);
}

}  // namespace

// Works in three passes: find the clips that share the named clip's edge, check the lengths
// against each of them, then write. A refusal therefore comes before the first fade is stored.
Outcome EditWork::fade(const EditOperation& op) {
  const size_t index = clipIndex(op.clipID, "clipID");
  const Clip named = clips()[index];
  if (!hasSound(named, assetOf(named))) badArgument(named.id + " has no sound to fade.");
  if (!op.fadeIn && !op.fadeOut) badArgument("fade takes in and/or out, in frames.");

  // Edges less than half a frame apart count as the same edge. At 25 frames a second that is 0.02
  // s, so a song part starting 0.01 s late fades along and one starting 0.03 s late does not.
  const double half = frame() / 2;
  std::vector<size_t> ins;
  std::vector<size_t> outs;
  std::vector<size_t> fading;  // once each, in the order met
  for (size_t i : withSong(index)) {
    const Clip& c = clips()[i];
    // The two edges are judged separately: a part that starts with the named clip but ends earlier
    // takes the fade in and keeps its own fade out.
    bool in = op.fadeIn && std::fabs(c.start.seconds() - named.start.seconds()) < half;
    bool out = op.fadeOut && std::fabs(c.end().seconds() - named.end().seconds()) < half;
    if (in) ins.push_back(i);
    if (out) outs.push_back(i);
    if (in || out) fading.push_back(i);
  }

  for (size_t i : fading) {
    const Clip& c = clips()[i];
    // Rounded, so that a clip a hair short of a whole frame still gets its full limit: 1.999 s at
    // 25 frames a second is 49.975 frames and allows 50.
    double frames = std::round(c.duration().seconds() / frame());
    // Both lengths are held against every clip in fading, whichever edge it shares, so the
    // shortest of these clips sets the limit for the whole request.
    for (const std::optional<int64_t>& given : {op.fadeIn, op.fadeOut}) {
      if (!given) continue;
      if (!(*given >= 0 && static_cast<double>(*given) <= frames))
        badArgument("Fades are 0 to " + fmt::format("{:.0f}", frames) + " frames for " +
                    (i == index ? std::string("this clip") : label(c)) + ".");
    }
  }

  // Zero frames is stored as no fade, which is also how an existing fade is taken away.
  auto seconds = [&](int64_t n) { return n == 0 ? std::nullopt : std::optional<double>(secs(static_cast<double>(n))); };
  for (size_t i : ins) clips()[i].fadeIn = seconds(*op.fadeIn);
  for (size_t i : outs) clips()[i].fadeOut = seconds(*op.fadeOut);

  std::string summary = "Faded ";
  // A single clip is named by its label. Two or more are named by their song, or by the asked-for
  // clip's label when it has no song.
  if (fading.size() < 2) {
    summary += label(named) + "\u2019s sound";
  } else {
    std::optional<std::string> name = song(named);
    summary += name ? *name : label(named);
  }
  if (op.fadeIn) summary += " in over " + std::to_string(*op.fadeIn) + " frames";
  if (op.fadeOut)
    summary += std::string(op.fadeIn ? " and" : "") + " out over " + std::to_string(*op.fadeOut) + " frames";
  return change(std::move(summary), clips()[index], false);
}

// Turns the transcript of one track into volume keys on another: words become lines, lines become
// blocks, and each block gives four keys on every clip it reaches. The settings are then saved on
// each track touched, so the numbers behind the keys stay with the sequence.
Outcome EditWork::duck(const EditOperation& op) {
  const Track track = parseTrack(op.track ? *op.track : std::string());
  const Track under = parseTrack(op.under ? *op.under : std::string("A1"));
  if (!track.audio || !under.audio || track == under)
    badArgument("track is the sound to duck (usually A2) and under is the dialogue (usually A1).");
  // The sign does not matter, because depth is made negative below: 6 and −6 both mean 6 dB down.
  // Zero, non-finite values and anything beyond 60 are refused.
  if (!op.dB || *op.dB == 0 || !std::isfinite(*op.dB) || std::fabs(*op.dB) > 60)
    badArgument("dB is how far down to go, like \u22126.");
  const double depth = -std::fabs(*op.dB);
  const double attack = op.attack.value_or(0.25);
  const double release = op.release.value_or(0.5);
  // Written as negated ranges so that NaN, which fails every comparison, is refused too.
  if (!(attack >= 0 && attack <= 10) || !(release >= 0 && release <= 10))
    badArgument("attack and release are 0\u201310 seconds.");

  const std::string underName = soundTrack(under.layer);
  const std::vector<TimelineWord> words = trackWords(under);
  if (words.empty())
    throw KorvessanError("no_words", underName + " has no transcript to find the dialogue in. Transcribe it first.");

  // Lines: words less than 0.6 s apart belong together.
  std::vector<SecondsSpan> lines;
  // The gap runs from the furthest end so far, hence the max when a word ends inside an earlier
  // one. Words at 1.0–1.4 and 1.9–2.2 make one line, 1.0–2.2; a word at 2.9 is 0.7 s later and
  // opens another. This needs the words in order of start.
  for (const TimelineWord& w : words) {
    double s = w.range.start.seconds();
    double e = s + w.range.duration.seconds();
    if (!lines.empty() && s - lines.back().second < 0.6)
      lines.back().second = std::max(lines.back().second, e);
    else
      lines.push_back({s, e});
  }
  // Blocks: lines close enough that the sound would not come back up between.
  std::vector<SecondsSpan> blocks;
  // With attack 0.25 and release 0.5, a line ending at 2.2 is back at full level at 2.7. A line at
  // 2.9 starts dipping at 2.65, so the two merge; one at 3.0 starts at 2.75 and stays apart.
  // Merging keeps the keys of neighbouring blocks from crossing in time.
  for (const SecondsSpan& line : lines) {
    if (!blocks.empty() && line.first - attack <= release + blocks.back().second)
      blocks.back().second = std::max(blocks.back().second, line.second);
    else
      blocks.push_back(line);
  }

  // A set, because several clips of one song can bring in the same stretch; each clip must get its
  // keys once.
  std::set<size_t> chosen;
  for (size_t i = 0; i < clips().size(); ++i) {
    const Clip& c = clips()[i];
    if (!track.holds(c) || c.hold || !c.assetID) continue;
    const MediaAsset* asset = assetOf(c);
    if (!asset || asset->audio.empty()) continue;
    // Song clips bring their whole stretch, which can include parts on other tracks. Those parts
    // are ducked as well, and their tracks are added to names below.
    if (asset->song && !asset->song->empty())
      for (size_t j : stretch(i)) chosen.insert(j);
    else
      chosen.insert(i);
  }
  const std::string trackName = soundTrack(track.layer);
  if (chosen.empty()) badArgument(trackName + " has no sound to duck.");

  bool reached = false;
  std::set<std::string> names{trackName};
  // Infinities are safe starting values here: chosen is not empty, so both are replaced in the
  // loop.
  double first = std::numeric_limits<double>::infinity();
  double last = -std::numeric_limits<double>::infinity();
  for (size_t i : chosen) {
    Clip& c = clips()[i];
    // Dialogue is matched against the range where the clip sounds, while the reported span further
    // down uses the clip's own start and end.
    MediaRange heard = c.soundRange();
    double from = heard.start.seconds();
    double to = heard.end().seconds();
    std::vector<Keyframe> keys;
    for (const SecondsSpan& b : blocks) {
      // The ramps count as part of the block, so a clip that holds nothing but the release still
      // gets keys. A block whose ramp ends exactly where the sound starts is left out.
      if (!(release + b.second > from && b.first - attack < to)) continue;
      // For dialogue at 10–12 s with depth −6, attack 0.25 and release 0.5 the keys are 9.75: 0,
      // 10: −6, 12: −6 and 12.5: 0. The level is thus fully down by the first word. Times are
      // still cut seconds at this point.
      keys.emplace_back(b.first - attack, 0);
      keys.emplace_back(b.first, depth);
      keys.emplace_back(b.second, depth);
      keys.emplace_back(b.second + release, 0);
    }
    if (keys.empty()) {
      // Ducking again replaces the earlier result, so a clip no dialogue reaches any more must
      // lose its old keys.
      c.duckKeys.reset();
    } else {
      reached = true;
      c.duckKeys = soundkeys::stored(std::move(keys), &c);
    }
    names.insert(c.trackName());
    first = std::min(first, c.start.seconds());
    last = std::max(last, c.end().seconds());
  }

  // The track table is optional and has to exist before the loop writes into it. Each track's
  // current settings are fetched first, so only the ducking part of them changes.
  Sequence& seq = sequence();
  if (!seq.tracks) seq.tracks.emplace();
  for (const std::string& name : names) {
    TrackSettings settings = seq.track(name);
    settings.ducked = DuckSettings(underName, depth, attack, release);
    (*seq.tracks)[name] = std::move(settings);
  }

  // The set gives the names sorted as text, so A10 comes before A2 in the summary and in the
  // change.
  std::vector<std::string> list(names.begin(), names.end());
  std::string joined;
  for (size_t k = 0; k < list.size(); ++k) joined += (k ? ", " : "") + list[k];
  Outcome out;
  out.summary = "Ducked " + joined + " " + dbText(depth) + " under " + underName + " for " +
                std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines");
  out.changes.push_back(LocalChange{{first, last}, SecondsSpan{first, last}, list});
  // Only a warning: the settings are already saved on the tracks and the old keys cleared, even
  // though no clip got new ones.
  if (!reached) out.warnings.push_back("No dialogue falls under " + trackName + ".");
  return out;
}

// Writes to one of two places. With a clip id the settings become an override on that clip alone;
// without one they go on the media's own stream, and every clip of that media is reported as
// changed.
Outcome EditWork::audio(const EditOperation& op) {
  // The conditional yields a temporary optional, which this const reference keeps alive until the
  // method ends.
  const std::optional<JSONValue>& patch = op.resolved ? op.resolved->audioChanges : std::nullopt;
  if (!op.audioTrackID || (!op.audio && !patch))
    badArgument("audio takes audioTrackID and audio, the settings to change.");

  // A patch wins over op.audio and is merged into the current settings, so fields it leaves out
  // survive; op.audio replaces them whole. A merge that gives nothing leaves the settings as they
  // were, and a merged result that can't be decoded is refused.
  auto settled = [&](const AudioSettings& current) -> AudioSettings {
    if (!patch) return *op.audio;
    std::optional<JSONValue> merged = current.merging(*patch);
    if (!merged) return current;
    try {
      return decode<AudioSettings>(*merged);
    } catch (const KorvessanError&) {
      badArgument("audio settings: {muted, gainDB, fadeIn, fadeOut, effects}, naming only what changes.");
    }
  };
  const std::string streamKey = std::to_string(*op.audioTrackID);

  if (op.clipID) {
    const size_t index = clipIndex(op.clipID, "clipID");
    const MediaAsset& asset = this->asset(clips()[index].assetID, "assetID");
    auto stream = std::find_if(asset.audio.begin(), asset.audio.end(),
                               [&](const AudioStream& s) { return s.id == *op.audioTrackID; });
    if (stream == asset.audio.end()) badArgument("The clip does not have that audio track.");
    Clip& clip = clips()[index];
    auto it = clip.audioOverrides.find(streamKey);
    // A clip without an override starts from the stream's settings, so a patch naming only gainDB
    // gives an override that also carries the stream's other values. Settling before the map is
    // written means a refused patch leaves no blank entry behind.
    AudioSettings next = settled(it != clip.audioOverrides.end() ? it->second : stream->settings);
    clip.audioOverrides[streamKey] = next;
    return change("Changed " + label(clip) + "\u2019s sound", clip, false);
  }

  // A missing asset id, an unknown asset and an unknown stream all leave stream null and end in
  // the same refusal.
  MediaAsset* asset = nullptr;
  if (op.assetID)
    for (MediaAsset& a : project.assets)
      if (a.id == *op.assetID) {
        asset = &a;
        break;
      }
  AudioStream* stream = nullptr;
  if (asset)
    for (AudioStream& s : asset->audio)
      if (s.id == *op.audioTrackID) {
        stream = &s;
        break;
      }
  if (!stream) badArgument("Audio track not found.");
  stream->settings = settled(stream->settings);

  Outcome out;
  out.summary = "Changed " + stream->label + " on " + asset->name;
  // Sound that belongs to a picture clip is reported on A1, whatever layer the picture is on.
  for (const Clip& c : clips()) {
    if (c.assetID != asset->id) continue;
    SecondsSpan span{c.start.seconds(), c.end().seconds()};
    out.changes.push_back(LocalChange{span, span, {c.kind == ClipKind::audio ? soundTrack(c.layer) : "A1"}});
  }
  return out;
}

}  // namespace korvessan
