// Sound and picture from takes that recorded the same moment, kept lined up
// with the story clip they play over: putting another take's sound under a
// story clip, finding the matching source of a take, and re-lining every
// synced clip after each operation.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Every sound stream of the clip's take, muted or not, through the clip's overrides.
void setMuted(Clip& clip, const MediaAsset& take, bool muted) {
  for (const AudioStream& stream : take.audio) {
    std::string key = std::to_string(stream.id);
    auto found = clip.audioOverrides.find(key);
    AudioSettings settings = found != clip.audioOverrides.end() ? found->second : stream.settings;
    settings.muted = muted;
    clip.audioOverrides[key] = settings;
  }
}

}  // namespace

MediaRange EditWork::syncedSource(const MediaAsset& a, const MediaTime& at, const MediaTime& length) const {
  const Clip* story = nullptr;
  for (const Clip& c : clips())
    if (isStory(c) && c.start <= at && at < c.end()) {
      story = &c;
      break;
    }
  if (!story) badArgument("There's no story clip on V1 at " + tc(at) + " to line " + a.name + " up with.");
  double t = story->sourceRange.start.seconds() + (at - story->start).seconds() * story->speed;
  std::optional<double> u = dailies().syncedTime(t, *story->assetID, a.id);
  if (!u)
    throw KorvessanError("not_in_sync", a.name + " isn't in sync with " + label(*story) +
                                            ". Give sourceRange, or see korvessan_dailies \u203a syncGroups.");
  const double F = frame();
  if (!(*u >= -F / 2 && length.isValid() && a.duration.isValid() && length.seconds() + *u <= F + a.duration.seconds()))
    badArgument(a.name + " wasn't recording for all of " + tc(at) + "\u2013" + tc(at + length) + ".");
  return sourceRange(MediaRange(MediaTime::fromSeconds(std::max(*u, 0.0)), length), a);
}

Outcome EditWork::syncSound(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  const Clip story = clips()[i];
  const MediaAsset* own = story.kind == ClipKind::video && story.layer == 0 && !story.hold ? assetOf(story) : nullptr;
  if (!own) badArgument("syncSound plays sound in sync under a story clip on V1.");
  const std::string name = label(story);
  const SyncGroup* group = dailies().syncGroup(story.assetID);
  if (!group)
    throw KorvessanError("not_in_sync",
                         name + " isn't in sync with another take. See korvessan_dailies \u203a syncGroups.");
  const std::string soundID = op.assetID ? *op.assetID : group->soundAssetID;
  if (!group->take(soundID)) throw KorvessanError("not_in_sync", "That take isn't in sync with " + name + ".");

  const MediaTime len = story.duration();
  const MediaRange span(story.start, len);
  const MediaTime spanEnd = story.start + len;
  std::vector<Clip> under;
  std::vector<Clip> rest;
  for (Clip& c : clips()) {
    bool syncedUnder =
        c.synced.value_or(false) && c.kind == ClipKind::audio && c.start < spanEnd && story.start < c.end();
    (syncedUnder ? under : rest).push_back(std::move(c));
  }
  const bool ownSound = under.empty();
  for (Clip& piece : EditReducer::removing(span, under, false)) rest.push_back(std::move(piece));
  clips() = std::move(rest);
  i = clipIndex(story.id, "clipID");
  const SecondsSpan changed{story.start.seconds(), spanEnd.seconds()};

  Outcome out;
  if (soundID == *story.assetID) {
    if (ownSound) badArgument(name + " already plays its own sound.");
    setMuted(clips()[i], *own, false);
    out.summary = name + " plays its own sound again";
    out.changes.push_back(LocalChange{changed, changed, {"A1"}});
    return out;
  }
  const MediaAsset& sound = asset(soundID, "assetID");
  if (sound.audio.empty()) badArgument(sound.name + " has no sound.");
  if (story.speed != 1.0)
    badArgument(name + " plays at " + fmt::format("{:g}", story.speed) +
                "\u00d7; sound in sync needs it at normal speed.");
  MediaRange source = syncedSource(sound, story.start, len);
  int64_t layer = firstFree(true, 1, span);
  Clip clip(newID("clip"), sound.id, sound.name, ClipKind::audio, layer, story.start, source, 1);
  clip.synced = true;
  clips().push_back(clip);
  setMuted(clips()[i], *own, true);
  out.summary = name + " plays " + label(clip) + "\u2019s sound, in sync";
  out.changes.push_back(LocalChange{changed, changed, {"A1", clip.trackName()}});
  out.clipIDs.push_back(clip.id);
  return out;
}

std::pair<std::vector<LocalChange>, std::vector<std::string>> EditWork::relineSynced() {
  std::vector<LocalChange> changes;
  std::vector<std::string> warnings;
  if (!context) return {changes, warnings};
  const Dailies& dailies = context->dailies;
  const double F = frame();
  for (size_t i = 0; i < clips().size(); ++i) {
    if (!clips()[i].synced.value_or(false)) continue;
    const Clip was = clips()[i];
    const MediaAsset* take = assetOf(was);
    if (!take || was.hold) {
      clips()[i].synced.reset();
      continue;
    }
    auto unsync = [&](const std::string& reason) {
      clips()[i].synced.reset();
      warnings.push_back(label(was) + " at " + tc(was.start.seconds()) + " " + reason +
                         "; it plays what it did and isn't kept in sync any more. Cut away again without "
                         "sourceRange to line it up.");
    };
    const std::string lost = "isn't over a take it's in sync with";
    // Where a story clip's take is at the clip's start, as a time of the clip's take.
    auto lineUp = [&](const Clip& s) {
      return dailies.syncedTime(s.sourceRange.start.seconds() + (was.start - s.start).seconds() * s.speed, *s.assetID,
                                *was.assetID);
    };
    std::optional<size_t> s = story(was.start);
    if (!s || clips()[*s].hold || clips()[*s].speed != was.speed || !clips()[*s].assetID) {
      unsync(lost);
      continue;
    }
    std::optional<double> want = lineUp(clips()[*s]);
    if (!want) {
      unsync(lost);
      continue;
    }

    // V1 cuts inside the clip, earliest first; the clip splits at the first
    // that doesn't carry on the same moment. Cuts that do carry on are passed
    // over, so a later jump to other material still splits it.
    const double cs = was.start.seconds();
    const double ce = was.end().seconds();
    std::vector<size_t> jumps;
    for (size_t j = 0; j < clips().size(); ++j) {
      const Clip& c = clips()[j];
      double js = c.start.seconds();
      if (isStory(c) && cs + F / 2 < js && js < ce - F / 2) jumps.push_back(j);
    }
    std::stable_sort(jumps.begin(), jumps.end(),
                     [&](size_t x, size_t y) { return clips()[x].start.seconds() < clips()[y].start.seconds(); });
    for (size_t j : jumps) {
      const Clip& next = clips()[j];
      bool sameMoment = false;
      if (!next.hold && next.speed == was.speed) {
        std::optional<double> there = lineUp(next);
        sameMoment = there && std::fabs(*there - *want) < F / 2;
      }
      if (sameMoment) continue;
      auto [left, right] = EditReducer::split(was, next.start);
      clips()[i] = std::move(left);
      clips().insert(clips().begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
      break;
    }

    Clip& now = clips()[i];
    if (!(*want >= -F / 2 && now.sourceRange.duration.isValid() && take->duration.isValid() &&
          now.sourceRange.duration.seconds() + *want <= F + take->duration.seconds())) {
      unsync("needs " + take->name + " from before it started or after it stopped recording");
      continue;
    }
    if (std::fabs(*want - now.sourceRange.start.seconds()) <= F / 4) continue;
    now.sourceRange.start = MediaTime::fromSeconds(std::max(*want, 0.0));
    SecondsSpan span{now.start.seconds(), now.end().seconds()};
    changes.push_back(LocalChange{span, span, {now.trackName()}});
  }
  return {changes, warnings};
}

}  // namespace korvessan
