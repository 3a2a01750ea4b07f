// Music under the cut: where it starts and ends, which stretch of the song
// plays, the A tracks of its parts, and fitting a song to a span by joining
// it at bars that sound alike.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/extensions/MusicFitting.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace korvessan {

namespace {

std::string seconds1(double s) {
  return fmt::format("{:.1f}", s);
}

// Only the last ending goes: "theme.v2.wav" gives "theme.v2". A name whose only dot comes first is
// returned whole.
std::string nameWithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

const std::string kEndOn = "endOn is {cut: \"<left>|<right>\"}, {word: id} or a time in seconds.";

}  // namespace

// Gives copies in project order, and an empty list when no media carries that song name.
std::vector<MediaAsset> EditWork::parts(const std::string& songName) const {
  std::vector<MediaAsset> out;
  for (const MediaAsset& a : project.assets)
    if (a.song && *a.song == songName) out.push_back(a);
  return out;
}

// Spaces and tabs around the name and its case are ignored. It may be the part's name, the media's
// name or that name without its ending; the first match in project order wins, and a miss lists
// the parts there are.
MediaAsset EditWork::part(const std::string& name, const std::string& songName) const {
  const std::vector<MediaAsset> all = parts(songName);
  size_t from = name.find_first_not_of(" \t");
  size_t to = name.find_last_not_of(" \t");
  const std::string wanted = text::lowercased(from == std::string::npos ? "" : name.substr(from, to - from + 1));
  auto same = [&](const std::string& s) { return text::lowercased(s) == wanted; };
  for (const MediaAsset& a : all)
    if ((a.part && same(*a.part)) || same(a.name) || same(nameWithoutExtension(a.name))) return a;
  std::vector<std::string> names;
  for (const MediaAsset& a : all)
    if (a.part) names.push_back(*a.part);
  badArgument(songName + " has no part called " + name + "; it has " + namesJoined(names) +
              ". korvessan_import with library \"" + songName + "\" brings every part in.");
}

namespace {

// The A track of one placed asset, checked free over [start, end).
int64_t musicTrack(const EditWork& work, const std::optional<std::string>& track, bool first, const MediaTime& start,
                   const MediaTime& end) {
  // A named track is used by the first asset alone; the others take the free layer found from A2
  // up. Callers add each asset's clips before asking for the next, so the parts of a song get
  // different tracks.
  int64_t layer = work.firstFree(true, 1, MediaRange(start, end - start));
  if (first && track) {
    Track t = EditWork::parseTrack(track);
    if (!t.audio) badArgument("Music goes on an A track.");
    layer = t.layer;
  }
  // The named track has not been searched for room, so it is checked here. Sound that only meets
  // this span at an edge passes.
  const double s = start.seconds();
  const double e = end.seconds();
  for (const Clip& c : work.clips()) {
    if (c.kind != ClipKind::audio || c.layer != layer) continue;
    if (c.start.seconds() < e - 1e-9 && c.end().seconds() > s + 1e-9)
      throw KorvessanError("overlap", "A" + std::to_string(layer + 1) + " already has sound at " + work.tc(start) +
                                          "\u2013" + work.tc(end) + ".");
  }
  return layer;
}

}  // namespace

// Settles the end first, then which media play, then which stretch of them. Without from the music
// is anchored at its end, so the song's own ending falls on the chosen moment; a fit is handed to
// fitMusic once the end and the parts are known.
Outcome EditWork::placeMusic(const EditOperation& op) {
  const MediaAsset asset = this->asset(op.madeID ? op.madeID : op.assetID, "madeID");
  if (asset.audio.empty()) badArgument(asset.name + " has no sound.");
  if (!op.at) badArgument("at is where the music may start, in cut seconds.");
  MediaTime start = snap(*op.at);

  // The end comes from a fit length, from fit "cut" or, with any other fit or none, from endOn.
  // what holds the same moment in words for the summary.
  MediaTime end;
  std::string what;
  const JSONValue* fit = op.fit ? &*op.fit : nullptr;
  if (fit && fit->is_number()) {
    if (op.endOn)
      badArgument(
          "fit with a length ends the music by itself; leave endOn out, or send fit: true to fit it from at to "
          "endOn.");
    end = snap(start + MediaTime::fromSeconds(fit->get<double>()));
    what = tc(end);
  } else if (fit && fit->is_string() && fit->get<std::string>() == "cut") {
    if (op.endOn) badArgument("fit \"cut\" ends the music with the picture; leave endOn out.");
    std::optional<MediaTime> last;
    // Looks at every picture layer, so a graphic running past the last story clip sets the end.
    for (const Clip& c : clips())
      if (c.kind != ClipKind::audio && (!last || *last < c.end())) last = c.end();
    if (!last) badArgument("There\u2019s no picture to fit the music to.");
    end = *last;
    what = "the end of the picture at " + tc(end);
  } else {
    if (!op.endOn) badArgument(kEndOn);
    const JSONValue& e = *op.endOn;
    auto member = [&](const char* key) -> const JSONValue* {
      if (!e.is_object()) return nullptr;
      auto it = e.find(key);
      return it == e.end() ? nullptr : &*it;
    };
    const JSONValue* time = e.is_number() ? &e : member("time");
    const JSONValue* cutMember = member("cut");
    const JSONValue* wordMember = member("word");
    // Tried in order: a time, a cut, a word. A plain string is a cut when it has a "|" in it, and
    // otherwise a word id.
    if (time && time->is_number()) {
      end = snap(MediaTime::fromSeconds(time->get<double>()));
      what = tc(end);
    } else if ((cutMember && cutMember->is_string()) ||
               (e.is_string() && e.get<std::string>().find('|') != std::string::npos)) {
      std::string s = cutMember && cutMember->is_string() ? cutMember->get<std::string>() : e.get<std::string>();
      EditPoint point = editPoint(s, false);
      // The cut lies where the clip on its right begins.
      end = clips()[point.right].start;
      what = "the cut at " + tc(end);
    } else if ((wordMember && wordMember->is_string()) || e.is_string()) {
      std::string w = wordMember && wordMember->is_string() ? wordMember->get<std::string>() : e.get<std::string>();
      static const std::vector<SourceTranscript> none;
      std::vector<TimelineWord> words = TranscriptEditing::words(clips(), context ? context->transcripts : none);
      auto word = std::find_if(words.begin(), words.end(), [&](const TimelineWord& x) { return x.id == w; });
      if (word == words.end())
        badArgument("There's no word " + w + " in this cut. Read korvessan_transcript for word ids.");
      // The music ends as the word begins, not after it.
      end = snap(word->range.start);
      what = "\u201c" + word->text + "\u201d at " + tc(end);
    } else {
      badArgument(kEndOn);
    }
  }
  // Checked after snapping, so a span that shrinks to nothing on the frame grid is refused here as
  // well.
  if (!(start < end)) badArgument("The music has to end after it starts.");
  if (fit && op.from) badArgument("fit plays the song from its start to its own ending; leave from out.");

  std::vector<MediaAsset> playing;
  std::string title = asset.name;
  if (!op.parts) {
    playing.push_back(asset);
  } else {
    if (!asset.song || asset.song->empty()) badArgument(asset.name + " isn\u2019t a song in parts; leave parts out.");
    const std::string& songName = *asset.song;
    if (op.parts->empty()) {
      std::vector<std::string> names;
      for (const MediaAsset& a : parts(songName))
        if (a.part) names.push_back(*a.part);
      badArgument("parts names at least one of " + songName + "\u2019s parts: " + namesJoined(names) + ".");
    }
    for (const std::string& name : *op.parts) {
      MediaAsset p = part(name, songName);
      // The same part can be asked for twice, say by part name and by file name; it is kept once
      // so it doesn't play doubled.
      if (std::none_of(playing.begin(), playing.end(), [&](const MediaAsset& a) { return a.id == p.id; }))
        playing.push_back(std::move(p));
    }
    if (playing.size() > 1) {
      std::vector<std::string> names;
      for (const MediaAsset& a : playing)
        if (a.part) names.push_back(*a.part);
      title = songName + " (" + namesJoined(names) + ")";
    } else {
      title = playing.front().name;
    }
  }
  // Every part plays over the same span, so the shortest one limits how much song there is.
  MediaTime shortest = playing.front().duration;
  for (const MediaAsset& a : playing)
    if (a.duration < shortest) shortest = a.duration;

  if (fit) return fitMusic(op, playing, title, start, end, what);

  Outcome out;
  MediaTime sourceStart;
  if (!op.from) {
    // A song too short for the span starts later so that it still ends on time. From 10 to 40 s
    // with a 20 s song, the start moves to 20. Rounding down keeps the new start on a frame
    // without running past the media.
    MediaTime room = snapDown(shortest);
    if (room < end - start) {
      start = end - room;
      out.warnings.push_back(title + " is " + seconds1(shortest.seconds()) + " s, so it starts at " + tc(start) +
                             " to end on time.");
    }
    // Counted back from the end of the song: for a 60 s song over a 30 s span, playing starts 30 s
    // in.
    sourceStart = shortest - (end - start);
  } else {
    if (!std::isfinite(*op.from) || *op.from < 0)
      badArgument("from is the moment of the song that plays at at, in the song's seconds.");
    sourceStart = snap(MediaTime::fromSeconds(*op.from));
    MediaTime remaining = shortest - sourceStart;
    if (!(remaining > MediaTime::zero)) badArgument(title + " is only " + seconds1(shortest.seconds()) + " s long.");
    // With from given, both the start and the moment of the song are fixed, so a shortfall is
    // refused; the message gives the latest end that would work.
    if (remaining < end - start)
      badArgument("From " + seconds1(*op.from) + " s, " + title + " has " + seconds1(remaining.seconds()) +
                  " s left, so it can play until " + tc(start + snapDown(remaining)) + " at most.");
  }

  const MediaTime span = end - start;
  std::vector<std::string> tracks;
  // Each part gets the same source start and span, which keeps them in time with one another.
  for (size_t k = 0; k < playing.size(); ++k) {
    const MediaAsset& a = playing[k];
    int64_t layer = musicTrack(*this, op.track, k == 0, start, end);
    Clip clip(newID("clip"), a.id, a.name, ClipKind::audio, layer, start, MediaRange(sourceStart, span), 1);
    out.clipIDs.push_back(clip.id);
    tracks.push_back(clip.trackName());
    clips().push_back(std::move(clip));
  }
  const std::string onTracks = namesJoined(tracks);
  out.summary = op.from ? "Placed " + title + " on " + onTracks + " from " + tc(sourceStart) + " in the song to " + what
                        : "Placed " + title + " on " + onTracks + " to end on " + what;
  SecondsSpan stretch{start.seconds(), end.seconds()};
  out.changes.push_back(LocalChange{stretch, stretch, tracks});
  return out;
}

// Lays the planned pieces of the song end to end, each part on its own track. The plan works in
// exact seconds and clips in whole frames, so every join is rounded to a frame and the sound is
// shifted by the same small amount to keep the beat.
Outcome EditWork::fitMusic(const EditOperation& op, const std::vector<MediaAsset>& playing, const std::string& title,
                           const MediaTime& start, const MediaTime& end, const std::string& what) {
  if (!op.resolved || !op.resolved->music)
    badArgument("fit is worked out by korvessan_edit from the song\u2019s bars.");
  MusicMaterial material = *op.resolved->music;
  double shortest = playing.front().duration.seconds();
  for (const MediaAsset& a : playing) shortest = std::min(shortest, a.duration.seconds());
  // The plan may not reach past the shortest part, because all parts are cut at the same places.
  material.seconds = std::min(material.seconds, shortest);
  const double length = (end - start).seconds();
  const MusicPlan plan = MusicFitting::plan(material, length, title);

  const size_t n = plan.pieces.size();
  const std::string unfit = title + " can\u2019t be fitted to " + seconds1(length) + " s by its bars.";
  if (n == 0) badArgument(unfit);
  std::vector<double> p(n + 1);
  p[0] = start.seconds();
  // p holds where each join should fall in cut seconds; b, below, holds the frame it is placed on.
  for (size_t k = 0; k < n; ++k) p[k + 1] = p[k] + (plan.pieces[k].end - plan.pieces[k].start);
  // The end the plan reached is kept and then replaced by the real one. The check further down
  // refuses a plan that misses by a millisecond or more.
  const double spoken = p[n];
  p[n] = end.seconds();

  const FrameRate& rate = sequence().frameRate;
  std::vector<MediaTime> b(n + 1);
  b[0] = start;
  b[n] = end;
  for (size_t k = 1; k < n; ++k) {
    // At 25 frames a second a join at 12.013 s is frame 300.3, so it goes on frame 300, at 12.000
    // s.
    double frames = std::round(p[k] / (static_cast<double>(rate.denominator) / rate.numerator));
    // Checked before the cast, since converting a non-finite or too large double to an integer is
    // undefined.
    if (!std::isfinite(frames) || std::fabs(frames) > 1e15) badArgument(unfit);
    b[k] = MediaTime(static_cast<int64_t>(frames) * rate.denominator, rate.numerator);
  }
  // Pieces and their rounded places must both have length. Two joins rounding to the same frame
  // would leave an empty clip.
  for (size_t k = 0; k < n; ++k) {
    if (!(plan.pieces[k].start < plan.pieces[k].end)) badArgument(unfit);
    if (!(b[k] < b[k + 1])) badArgument(unfit);
  }
  if (!(std::fabs(p[n] - spoken) < 0.001)) badArgument(unfit);

  Outcome out;
  std::vector<std::string> tracks;
  for (size_t a = 0; a < playing.size(); ++a) {
    const MediaAsset& asset = playing[a];
    int64_t layer = musicTrack(*this, op.track, a == 0, start, end);
    for (size_t k = 0; k < n; ++k) {
      const SecondsRange& piece = plan.pieces[k];
      // How far rounding moved the edge. For the join at 12.013 s, d is −0.013, so a piece meant
      // to start at 30 s of the song starts at 29.987 and still reaches 30 at 12.013.
      double d = b[k].seconds() - p[k];
      Clip clip(newID("clip"), asset.id, asset.name, ClipKind::audio, layer, b[k],
                MediaRange(MediaTime::fromSeconds(std::max(0.0, piece.start + d)), b[k + 1] - b[k]), 1);
      if (k > 0) {
        // The incoming piece sounds one crossfade before the planned join, or less when the song
        // has less before it. With a 0.05 s crossfade and d at −0.013 the lead is 0.037, which
        // puts its start at 11.963 s.
        clip.soundLead = std::min(piece.start, plan.crossfade) + d;
        clip.fadeIn = plan.crossfade;
        clip.joined = true;
      }
      if (k + 1 < n) {
        // The outgoing piece sounds up to the planned join, not the rounded one: 12.013 less
        // 12.000 is a tail of 0.013 s. Both fades then cover the same 11.963–12.013 s.
        clip.soundTail = p[k + 1] - b[k + 1].seconds();
        clip.fadeOut = plan.crossfade;
      }
      // The plan's own fades belong to the outer ends of the music. With a single piece both land
      // on the same clip.
      if (k == 0 && plan.fadeIn) clip.fadeIn = plan.fadeIn;
      if (k + 1 == n && plan.fadeOut) clip.fadeOut = plan.fadeOut;
      out.clipIDs.push_back(clip.id);
      clips().push_back(std::move(clip));
    }
    tracks.push_back("A" + std::to_string(layer + 1));
  }

  const std::string onTracks = namesJoined(tracks);
  out.summary = "Fitted " + title + " on " + onTracks + " to end on " + what + ": " + plan.said;
  if (!plan.joins.empty()) out.summary += "; joined " + namesJoined(plan.joins, " and ");
  SecondsSpan stretch{start.seconds(), end.seconds()};
  out.changes.push_back(LocalChange{stretch, stretch, tracks});
  out.warnings = plan.warnings;
  return out;
}

}  // namespace korvessan
