/*
 * Turns the dailies, the footage index and the stored transcripts into plain text for a prompt.
 * `takes` loads the transcripts and calls `take` for each asset, which stacks its lines in a fixed
 * order: header, filing, sync, shots, on-screen text, sounds, words. The helpers return an empty
 * optional or list when they have nothing to say, and `take` then adds no line for them. Index and
 * transcript reads go through `orNone`, so a failed read looks the same to the helpers as an empty
 * one. `scenes` stands apart and needs only the dailies.
 */
#include "editor/jobs/LoggingDigest.hpp"

#include "core/model/PlainTime.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "editor/jobs/FootageIndexReads.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvessan::LoggingDigest {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

std::string span(double start, double end) {
  return PlainTime::text(start) + "–" + PlainTime::text(end);
}

// The return type is taken from the callable itself, so the `{}` in the catch is an empty value of
// that same type: an empty vector for each read below. Whatever is passed in must return something
// that can be made from `{}`.
template <class Read>
auto orNone(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (...) {
    return {};
  }
}

// The first video track gives the picture size; `isImage` is only asked when there is no video
// track. A silent 1920×1080 take ends in "1920×1080 · no sound".
std::string header(const MediaAsset& asset) {
  std::string picture;
  if (!asset.video.empty())
    picture = fmt::format("{}×{}", asset.video.front().width, asset.video.front().height);
  else
    picture = asset.isImage ? "still" : "sound only";
  return "### " + asset.name + " · " + asset.id + " · " + PlainTime::text(asset.duration.seconds()) + " · " + picture +
         (asset.audio.empty() ? " · no sound" : "");
}

// A line needs a take record with a folder and a scene that holds the take; setup and take codes
// are optional extras. With all of them it reads: Filed by the director in “Day 2”: scene 4
// Kitchen · setup 4B Wide on the sink · take 3.
std::optional<std::string> filed(const MediaAsset& asset, const Dailies& dailies) {
  auto record = dailies.takes.find(asset.id);
  if (record == dailies.takes.end() || !record->second.folder) return std::nullopt;
  const DailiesScene* scene = dailies.scene(asset.id);
  if (!scene) return std::nullopt;
  const TakeInfo& info = record->second;
  std::string line =
      "Filed by the director in “" + *info.folder + "”: scene " + std::to_string(scene->number) + " " + scene->title;
  if (info.setupCode) {
    line += " · setup " + *info.setupCode;
    // Only the description comes from the scene's setups. A code that none of them has is still
    // printed, just without one.
    for (const DailiesSetup& setup : scene->setups)
      if (setup.code == *info.setupCode) {
        if (!setup.description.empty()) line += " " + setup.description;
        break;
      }
  }
  if (info.code) line += " · take " + *info.code;
  return line + ".";
}

std::optional<std::string> synced(const MediaAsset& asset, ProjectStore& store, const Dailies& dailies) {
  const SyncGroup* group = dailies.syncGroup(asset.id);
  if (!group) return std::nullopt;
  std::vector<std::string> others;
  for (const SyncedTake& take : group->takes) {
    // The group lists this take too, so it is passed over to keep it from being named as in sync
    // with itself.
    if (take.assetID == asset.id) continue;
    // The film at its current revision names the take; its id stands in when it can't.
    std::string name = take.assetID;
    // The try sits inside the loop, so a failed read costs one take its name and the sync line is
    // still written.
    try {
      Project film = store.read();
      for (const MediaAsset& a : film.assets)
        if (a.id == take.assetID) {
          name = a.name;
          break;
        }
    } catch (...) {
    }
    others.push_back(std::move(name));
  }
  return "In sync with " + joined(others, ", ") + " (matched by sound)" +
         (group->soundAssetID == asset.id ? "; the cut uses this take’s sound" : "") + ".";
}

// A described shot reads number, span, framing, description, then people, setting and flags in
// brackets. Each part is added with its own separator only when it has content, so no stray dots
// or empty brackets appear.
std::vector<std::string> shotLines(const std::vector<Shot>& shots) {
  std::vector<std::string> lines;
  if (shots.empty()) return lines;
  lines.push_back("Shots:");
  for (const Shot& shot : shots) {
    std::string line = fmt::format("{}. {}", shot.number, span(shot.start, shot.end));
    // An undescribed shot keeps its number and times, so the list has no gaps. Size and movement
    // are dropped as well when the description is empty.
    if (!shot.look || shot.look->description.empty()) {
      lines.push_back(line + " (not described)");
      continue;
    }
    const ShotLook& look = *shot.look;
    std::vector<std::string> framing;
    if (look.size) framing.push_back(*look.size);
    if (look.movement) framing.push_back(*look.movement);
    if (!framing.empty()) line += " · " + joined(framing, ", ");
    line += " · " + look.description;
    std::vector<std::string> extras;
    if (!look.people.empty()) extras.push_back("people: " + joined(look.people, "; "));
    if (look.setting) extras.push_back("setting: " + *look.setting);
    if (!look.flags.empty()) extras.push_back("flags: " + joined(look.flags, ", "));
    if (!extras.empty()) line += " (" + joined(extras, "; ") + ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> soundLine(const std::vector<IndexSound>& sounds) {
  std::vector<std::string> listed;
  for (const IndexSound& sound : sounds) {
    // Silence and anything shorter than 2 is left out before counting: a sound from 10 to 11.9
    // goes, one from 10 to 12 stays. The limit of 12 below therefore counts listed sounds, and
    // keeps the first ones in the order given.
    if (sound.kind == SoundKind::silence || sound.end - sound.start < 2) continue;
    listed.push_back(std::string(enumName(sound.kind)) + " " + span(sound.start, sound.end));
    if (listed.size() == 12) break;
  }
  if (listed.empty()) return std::nullopt;
  return "Sounds: " + joined(listed, ", ");
}

std::optional<std::string> wordsLine(const MediaAsset& asset, const std::vector<SourceTranscript>& transcripts) {
  const SourceTranscript* chosen = nullptr;
  for (const SourceTranscript& transcript : transcripts) {
    if (transcript.assetID != asset.id) continue;
    // The latest `selectedAt` wins and a missing one counts as 0. The comparison is strict, so on
    // a tie the earlier entry stays: with none, 50 and 50, the second is chosen.
    if (!chosen || transcript.selectedAt.value_or(0) > chosen->selectedAt.value_or(0)) chosen = &transcript;
  }
  // A chosen transcript without words does not fall back to an older one. An asset without audio
  // gets no line at all, since there was nothing to transcribe.
  if (!chosen || chosen->words.empty()) {
    if (asset.audio.empty()) return std::nullopt;
    return "Words: none transcribed.";
  }
  const size_t count = chosen->words.size();
  std::string line = fmt::format("Words ({}): ", count);
  for (size_t i = 0; i < std::min(count, wordLimit); ++i) {
    if (i) line += ' ';
    line += chosen->words[i].text;
  }
  // The offset is the index of the first word left out. With 1500 words, indexes 0 to 1199 are
  // printed and the line says 300 more at offset 1200.
  if (count > wordLimit)
    line += fmt::format(" … ({} more: korvessan_transcript with assetID and offset {})", count - wordLimit, wordLimit);
  return line;
}

}  // namespace

std::string take(const MediaAsset& asset, ProjectStore& store, const Dailies& dailies,
                 const std::vector<SourceTranscript>& transcripts, const FootageIndexReads& index) {
  std::vector<std::string> lines{header(asset)};
  if (auto line = filed(asset, dailies)) lines.push_back(std::move(*line));
  if (auto line = synced(asset, store, dailies)) lines.push_back(std::move(*line));
  // `shotLines` returns strings of its own, so they stay valid in the loop although the shots they
  // were made from are already gone.
  for (std::string& line : shotLines(orNone([&] { return index.shots(asset.id); }))) lines.push_back(std::move(line));
  auto onScreen = orNone([&] { return index.screenText(asset.id); });
  if (!onScreen.empty()) {
    std::string line = "On screen: " + ScreenText::gist(onScreen, 40);
    if (onScreen.size() >= 2)
      line += fmt::format(" ({} stretches over time: korvessan_screen_text with assetID)", onScreen.size());
    lines.push_back(std::move(line));
  }
  if (auto line = soundLine(orNone([&] { return index.sounds(asset.id); }))) lines.push_back(std::move(*line));
  if (auto line = wordsLine(asset, transcripts)) lines.push_back(std::move(*line));
  return joined(lines, "\n");
}

std::string take(const MediaAsset& asset, ProjectStore& store, const Dailies& dailies,
                 const std::vector<SourceTranscript>& transcripts) {
  return take(asset, store, dailies, transcripts, FilmIndexReads(store));
}

std::string takes(const std::vector<MediaAsset>& assets, ProjectStore& store, const Dailies& dailies) {
  return takes(assets, store, dailies, FilmIndexReads(store));
}

std::string takes(const std::vector<MediaAsset>& assets, ProjectStore& store, const Dailies& dailies,
                  const FootageIndexReads& index) {
  // `store.cuts()` is called inside the lambda as well, so a failure to get the store of cuts is
  // caught along with a failed read.
  std::vector<SourceTranscript> transcripts = orNone([&] { return store.cuts().transcripts(); });
  std::vector<std::string> digests;
  digests.reserve(assets.size());
  for (const MediaAsset& asset : assets) digests.push_back(take(asset, store, dailies, transcripts, index));
  return joined(digests, "\n\n");
}

std::string scenes(const Dailies& dailies) {
  if (dailies.scenes.empty()) return "None yet. You start them.";
  std::vector<const DailiesScene*> sorted;
  // The loop variable must stay a reference: its address is kept, and a copy would be gone after
  // each pass. Sorting pointers leaves the dailies untouched.
  for (const DailiesScene& scene : dailies.scenes) sorted.push_back(&scene);
  // Scenes that share a number keep their order from the dailies, so the same dailies give the
  // same text.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DailiesScene* a, const DailiesScene* b) { return a->number < b->number; });
  std::vector<std::string> lines;
  for (const DailiesScene* scene : sorted) {
    std::string line = fmt::format("- {} {} ({})", scene->number, scene->title, scene->id);
    if (scene->folder) line += ", the director’s folder “" + *scene->folder + "”";
    if (!scene->setups.empty()) {
      std::vector<std::string> setups;
      for (const DailiesSetup& setup : scene->setups) setups.push_back(setup.code + " " + setup.description);
      line += ": " + joined(setups, "; ");
    }
    lines.push_back(std::move(line));
  }
  return joined(lines, "\n");
}

}  // namespace korvessan::LoggingDigest
