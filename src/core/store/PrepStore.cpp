/*
 * Reads and changes the stored script and breakdown, and carries an OK'd breakdown over into the
 * dailies. Changes run as callbacks inside a mutate call, which also takes the event name and
 * summary. Scenes are tied to setups by an id derived from the setup's, and takes to shots by the
 * shot code; filling, filing and coverage all lean on those links. Slates heard in the footage or
 * read from file names decide which shot an unfiled asset belongs to. The JSON functions at the
 * end carry the editor's inputs.
 */
#include "core/store/PrepStore.hpp"

#include "core/KorvessanError.hpp"
#include "core/prep/ShotNumbering.hpp"
#include "core/prep/Slates.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <charconv>
#include <set>

#include <algorithm>

namespace korvessan {

std::optional<AVScript> PrepStore::script() {
  return store_.database().read([](Database& db) { return DirectingValues::value<AVScript>(db, "script"); });
}

std::optional<Breakdown> PrepStore::breakdown() {
  return store_.database().read([](Database& db) { return DirectingValues::value<Breakdown>(db, "breakdown"); });
}

AVScript PrepStore::changeScript(const std::string& summary, const std::function<void(AVScript&)>& change) {
  return store_.values().mutate<AVScript>("script", AVScript(), "script.updated", summary, [&](AVScript& script) {
    // Runs before the revision goes up, so the callback sees the old number; okScript counts on
    // that. If it throws, neither revision nor time is touched.
    change(script);
    script.revision += 1;
    script.updatedAt = store::now();
  });
}

Breakdown PrepStore::changeBreakdown(const std::string& summary, const std::function<void(Breakdown&)>& change) {
  Breakdown stored =
      store_.values().mutate<Breakdown>("breakdown", Breakdown(), "breakdown.updated", summary, [&](Breakdown& b) {
        change(b);
        b.updatedAt = store::now();
      });
  // Tested on the stored result, so the change that sets the OK lays out the dailies at once, and
  // so does each later change while the OK stands.
  if (stored.okAt) fillDailies(stored);
  return stored;
}

// --- Numbering ------------------------------------------------------------------

void PrepStore::number(Breakdown& breakdown, const AVScript& script) {
  prep::number(breakdown, script);
}

std::string PrepStore::letter(int64_t position) {
  return prep::letter(position);
}

std::vector<std::string> PrepStore::keepNumbers(Breakdown& breakdown,
                                                const std::map<std::string, std::string>& before) {
  return prep::keepNumbers(breakdown, before);
}

// --- The dailies ------------------------------------------------------------------

Dailies PrepStore::fillDailies(const Breakdown& b) {
  return store_.values().mutate<Dailies>(
      "dailies", Dailies(), "dailies.updated", "Laid out Dailies from the breakdown", [&](Dailies& d) {
        // Sorted in a copy, as the breakdown is const; the order decides how new scenes are
        // appended.
        std::vector<BreakdownSetup> setups = b.setups;
        std::stable_sort(setups.begin(), setups.end(),
                         [](const BreakdownSetup& x, const BreakdownSetup& y) { return x.number < y.number; });
        std::set<std::string> keep;
        for (const BreakdownSetup& setup : setups) {
          // The same setup gives the same id on each run, so a renamed or renumbered setup updates
          // its scene instead of adding a second one.
          const std::string sceneID = "scene-" + setup.id;
          keep.insert(sceneID);
          std::vector<DailiesSetup> list;
          for (const BreakdownShot& shot : b.shotsIn(setup.id)) list.push_back({shot.code, shot.what});
          auto scene =
              std::find_if(d.scenes.begin(), d.scenes.end(), [&](const DailiesScene& s) { return s.id == sceneID; });
          // Only number, title and setups are overwritten; whatever else the scene holds survives.
          // The setups list is replaced whole, so shots gone from the breakdown leave it.
          if (scene != d.scenes.end()) {
            scene->number = setup.number;
            scene->title = setup.name;
            scene->setups = std::move(list);
          } else {
            DailiesScene added;
            added.id = sceneID;
            added.number = setup.number;
            added.title = setup.name;
            added.setups = std::move(list);
            d.scenes.push_back(std::move(added));
          }
        }
        // A scene that a take is filed under stays even when its setup has left the breakdown, so
        // no take loses its scene here.
        for (const auto& [assetID, take] : d.takes)
          if (take.sceneID) keep.insert(*take.sceneID);
        // Only ids with this prefix can be removed: a leftover "scene-setup-4" goes, while a scene
        // with another kind of id is left alone.
        std::erase_if(d.scenes,
                      [&](const DailiesScene& s) { return s.id.starts_with("scene-setup-") && !keep.count(s.id); });
        std::stable_sort(d.scenes.begin(), d.scenes.end(),
                         [](const DailiesScene& x, const DailiesScene& y) { return x.number < y.number; });
      });
}

void PrepStore::file(const std::string& assetID, const BreakdownShot& shot, std::optional<int64_t> take,
                     const Breakdown& b) {
  const BreakdownSetup* setup = b.setup(shot.setupID);
  if (!setup) return;
  const std::string sceneID = "scene-" + setup->id;
  store_.values().mutate<Dailies>(
      "dailies", Dailies(), "dailies.updated", "Filed " + shot.code + " by its slate", [&](Dailies& d) {
        TakeInfo record;
        // A known take keeps its other fields and is only refiled; a new one starts out marked
        // unlogged.
        if (auto it = d.takes.find(assetID); it != d.takes.end())
          record = it->second;
        else {
          record.assetID = assetID;
          record.unlogged = true;
        }
        // A given take number is used as it is. Without one, the take gets the number after the
        // highest among the shot's other takes: T1 and T4 lead to T5, and none at all to T1.
        int64_t number = 1;
        if (take)
          number = *take;
        else {
          int64_t largest = 0;
          bool any = false;
          for (const auto& [id, other] : d.takes) {
            // The asset's own record is passed over so that refiling doesn't push its number up.
            // The empty check also guards substr(1), which throws on an empty string.
            if (id == assetID || other.setupCode != shot.code || !other.code || other.code->empty()) continue;
            std::string_view rest = std::string_view(*other.code).substr(1);
            int64_t value = 0;
            // from_chars would take a minus sign and stop quietly at a letter, so only codes that
            // are all digits after the first character count.
            if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) continue;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            // A number with no successor (T9223372036854775807) is passed over.
            if (ec != std::errc() || end != rest.data() + rest.size() || value == INT64_MAX) continue;
            largest = any ? std::max(largest, value) : value;
            any = true;
          }
          number = any ? largest + 1 : 1;
        }
        record.sceneID = sceneID;
        record.setupCode = shot.code;
        record.code = "T" + std::to_string(number);
        d.takes[assetID] = std::move(record);
      });
}

std::map<std::string, std::string> PrepStore::fileBySlate() {
  std::map<std::string, std::string> filed;
  std::optional<Breakdown> b = breakdown();
  // Until the breakdown has its OK, nothing is filed and the map comes back empty.
  if (!b || !b->okAt) return filed;
  Project project = store_.read();
  Dailies dailies = store_.dailies().dailies();
  std::vector<MediaAsset> candidates;
  for (const MediaAsset& asset : project.footage(store_.url())) {
    auto it = dailies.takes.find(asset.id);
    // A take record without a setup code still counts as unfiled; one that has a code is never
    // moved by this pass.
    if (it == dailies.takes.end() || !it->second.setupCode) candidates.push_back(asset);
  }
  if (candidates.empty()) return filed;
  std::vector<SourceTranscript> transcripts = store_.cuts().transcripts();
  // The order matters to the map below: emplace keeps the first entry for an asset, so the
  // transcript whose audio track sorts first speaks for it.
  std::stable_sort(transcripts.begin(), transcripts.end(), [](const SourceTranscript& x, const SourceTranscript& y) {
    if (x.assetID != y.assetID) return x.assetID < y.assetID;
    return x.audioTrackID < y.audioTrackID;
  });
  // Points into transcripts, which must not be changed or re-sorted from here on.
  std::map<std::string, const SourceTranscript*> counting;
  for (const SourceTranscript& t : transcripts) counting.emplace(t.assetID, &t);
  for (const MediaAsset& asset : candidates) {
    std::vector<std::string> head;
    if (auto it = counting.find(asset.id); it != counting.end())
      for (const TranscriptWord& word : it->second->words) {
        // Without a positive timescale the start can't be turned into seconds, so the word is left
        // out.
        if (word.range.start.timescale < 1) continue;
        if (word.range.start.seconds() < Slate::headSeconds) head.push_back(word.text);
      }
    // Speech comes first and the file name is tried only when no slate was heard. A spoken slate
    // with an unknown code skips the asset; the name is not consulted then.
    std::optional<Slate::Mark> mark = Slate::spoken(head);
    if (!mark) mark = Slate::fileName(asset.name);
    if (!mark) continue;
    const BreakdownShot* shot = b->shotWithCode(mark->code);
    if (!shot) continue;
    // Each call is its own change and sees the takes filed before it, so two slates without take
    // numbers for a new shot become T1 and T2.
    file(asset.id, *shot, mark->take, *b);
    filed[asset.id] = shot->code;
  }
  return filed;
}

std::map<std::string, ShotCoverage> PrepStore::coverage(const Breakdown& b, const Dailies& dailies) {
  std::map<std::string, std::vector<const TakeInfo*>> groups;
  // Codes are matched in upper case, so "1a" and "1A" meet. Unusable takes are left out, and a
  // shot with no others counts as having none.
  for (const auto& [id, take] : dailies.takes)
    if (take.setupCode && !take.unusable) groups[text::uppercased(*take.setupCode)].push_back(&take);
  // Must be complete before the next loop, which needs to know whether any shot of the same setup
  // has takes.
  std::set<std::string> shotSetups;
  for (const BreakdownShot& shot : b.shots)
    if (auto it = groups.find(text::uppercased(shot.code)); it != groups.end() && !it->second.empty())
      shotSetups.insert(shot.setupID);
  std::map<std::string, ShotCoverage> out;
  for (const BreakdownShot& shot : b.shots) {
    ShotCoverage c;
    // Takes outrank the shot's source: a shot to be made that already has a take counts as got.
    // Without takes the source decides, then the setup: if 1A has a take and 1B doesn't, 1B is
    // missing, but if neither has one, both are planned.
    if (auto it = groups.find(text::uppercased(shot.code)); it != groups.end() && !it->second.empty()) {
      std::vector<const TakeInfo*> takes = it->second;
      std::stable_sort(takes.begin(), takes.end(), [](const TakeInfo* x, const TakeInfo* y) {
        // Circled takes lead; within each group the codes are compared as text, with an absent
        // code first.
        if (x->circled != y->circled) return x->circled;
        return x->code.value_or("") < y->code.value_or("");
      });
      std::vector<std::string> ids;
      for (const TakeInfo* t : takes) ids.push_back(t->assetID);
      c = ShotCoverage::gotTakes(std::move(ids));
    } else if (shot.source == ShotSource::make)
      c = ShotCoverage::toMake();
    else if (shot.source == ShotSource::have)
      c = ShotCoverage::needsFootage();
    else if (shotSetups.count(shot.setupID))
      c = ShotCoverage::missing();
    else
      c = ShotCoverage::planned();
    out[shot.id] = std::move(c);
  }
  return out;
}

std::map<std::string, ShotCoverage> PrepStore::coverage() {
  std::optional<Breakdown> b = breakdown();
  if (!b) return {};
  return coverage(*b, store_.dailies().dailies());
}

// --- Inputs of the editor's passes ------------------------------------------------

void toJSON(JSONValue& out, const PictureInput& v) {
  // The keys must match those fromJSON reads, so a renamed key has to change in both; the same
  // goes for the pairs below.
  out = JSONValue::object();
  put(out, "rowID", v.rowID);
  put(out, "text", v.text);
  put(out, "size", v.size);
  put(out, "move", v.move);
  put(out, "board", v.board);
}

void fromJSON(const JsonIn& in, PictureInput& v) {
  in.req("rowID", v.rowID);
  in.req("text", v.text);
  in.opt("size", v.size);
  in.opt("move", v.move);
  in.opt("board", v.board);
}

void toJSON(JSONValue& out, const SoundInput& v) {
  out = JSONValue::object();
  put(out, "rowID", v.rowID);
  put(out, "kind", v.kind);
  put(out, "speaker", v.speaker);
  put(out, "text", v.text);
  put(out, "ownWords", v.ownWords);
  put(out, "seconds", v.seconds);
}

// Only the row id is required, so an input can settle a single part of the sound.
void fromJSON(const JsonIn& in, SoundInput& v) {
  in.req("rowID", v.rowID);
  in.opt("kind", v.kind);
  in.opt("speaker", v.speaker);
  in.opt("text", v.text);
  in.opt("ownWords", v.ownWords);
  in.opt("seconds", v.seconds);
}

void toJSON(JSONValue& out, const SetupInput& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "name", v.name);
  put(out, "needs", v.needs);
  put(out, "noCamera", v.noCamera);
}

void fromJSON(const JsonIn& in, SetupInput& v) {
  in.opt("id", v.id);
  in.req("name", v.name);
  in.opt("needs", v.needs);
  in.opt("noCamera", v.noCamera);
}

void toJSON(JSONValue& out, const ShotInput& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "setupID", v.setupID);
  put(out, "setup", v.setup);
  put(out, "rowIDs", v.rowIDs);
  put(out, "what", v.what);
  put(out, "how", v.how);
  put(out, "why", v.why);
  put(out, "size", v.size);
  put(out, "move", v.move);
  put(out, "seconds", v.seconds);
  put(out, "source", v.source);
  put(out, "board", v.board);
  put(out, "makePlan", v.makePlan);
  put(out, "estimate", v.estimate);
}

void fromJSON(const JsonIn& in, ShotInput& v) {
  // No field below is required, so this call alone insists on an object.
  in.expectObject();
  in.opt("id", v.id);
  in.opt("setupID", v.setupID);
  in.opt("setup", v.setup);
  in.opt("rowIDs", v.rowIDs);
  in.opt("what", v.what);
  in.opt("how", v.how);
  in.opt("why", v.why);
  in.opt("size", v.size);
  in.opt("move", v.move);
  in.opt("seconds", v.seconds);
  in.opt("source", v.source);
  in.opt("board", v.board);
  in.opt("makePlan", v.makePlan);
  in.opt("estimate", v.estimate);
}

}  // namespace korvessan
