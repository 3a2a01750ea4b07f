/*
 * Carries out the editor's passes over the script and the breakdown. A begin call raises the pass
 * number, and the update calls stamp it on the pictures and shots they write. What an update may
 * not do is skipped and returned as a sentence in refused, while the rest of it is still stored.
 * The director's own work is guarded by the yours marks, and a turned-over note on the row or shot
 * lifts most of these guards until it gets its reply.
 */
#include "core/Ids.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/PrepEditing.hpp"
#include "core/store/PrepStore.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>

namespace korvessan {

namespace prep {

// Absent text and text of nothing but white space come out the same.
std::optional<std::string> nilIfEmpty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = text::trimmed(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// A reply moves its note to done, so when a note is named twice, once by id and once by number,
// the second reply is refused as not turned over.
void reply(std::vector<PrepNote>& notes, const std::map<std::string, std::string>& replies,
           std::vector<std::string>& refused) {
  for (const auto& entry : replies) {
    const std::string& key = entry.first;  // named, so the lambda may take it
    const std::string& text = entry.second;
    auto note = std::find_if(notes.begin(), notes.end(),
                             [&](const PrepNote& n) { return n.id == key || std::to_string(n.number) == key; });
    if (note == notes.end()) {
      refused.push_back(key + ": no such note");
      continue;
    }
    if (note->state != PrepNoteState::turnedOver) {
      refused.push_back("Note " + std::to_string(note->number) + " isn’t turned over");
      continue;
    }
    note->reply = text;
    note->state = PrepNoteState::done;
  }
}

}  // namespace prep

namespace {

// Must be collected before prep::reply runs, as that moves the notes out of turnedOver. A note
// answered in one update therefore no longer opens its rows or shots in the next.
std::set<std::string> askedAbout(const std::vector<PrepNote>& notes, bool rows) {
  std::set<std::string> asked;
  for (const PrepNote& note : notes) {
    if (note.state != PrepNoteState::turnedOver) continue;
    const auto& ids = rows ? note.rowIDs : note.shotIDs;
    if (ids) asked.insert(ids->begin(), ids->end());
  }
  return asked;
}

// An answered question has served its purpose once the editor writes the row or shot again. One
// still waiting for an answer stays.
void dropAnswered(std::optional<PrepQuestion>& question) {
  if (question && question->answeredAt) question.reset();
}

// The script as a breakdown pass reads it, decoded once for each stored
// text: the editor updates the breakdown many times over one script.
std::shared_ptr<const AVScript> storedScript(ProjectStore& store) {
  // One script is held for the whole process, whichever store asks. It is matched by its full
  // bytes, so another project's script or an edited one is decoded anew and takes its place.
  static std::mutex lock;
  static std::string lastBytes;
  static std::shared_ptr<const AVScript> last;
  auto bytes = store.database().read([](Database& db) { return DirectingValues::valueBytes(db, "script"); });
  if (!bytes) return std::make_shared<const AVScript>();
  {
    std::lock_guard hold(lock);
    if (last && lastBytes == *bytes) return last;
  }
  // Decoded with the lock free, so two threads may both decode the same text. Each returns its own
  // copy, and the shared pointer keeps a script alive for its reader after last has moved on.
  auto decoded = std::make_shared<const AVScript>(decodeText<AVScript>(*bytes));
  std::lock_guard hold(lock);
  lastBytes = std::move(*bytes);
  last = decoded;
  return decoded;
}

}  // namespace

AVScript PrepStore::beginScriptPass() {
  return changeScript("The editor started on the script", [](AVScript& script) { script.pass += 1; });
}

// The words come before the size, and title before screen: "Title over the app" is a title, and a
// wide that mentions a screen recording is a screen. Without a size or a telling word it is
// medium.
BoardKind PrepStore::board(const PictureInput& picture) {
  const std::string text = text::lowercased(picture.text);
  if (text.find("types on") != std::string::npos || text.starts_with("title") || text.starts_with("black."))
    return BoardKind::title;
  if (text.find("screen recording") != std::string::npos || text.find("app ") != std::string::npos ||
      text.find(" app") != std::string::npos)
    return BoardKind::screen;
  if (!picture.size) return BoardKind::medium;
  switch (*picture.size) {
    case ShotSize::wide:
      return BoardKind::wide;
    case ShotSize::medium:
      return BoardKind::medium;
    case ShotSize::close:
      return BoardKind::close;
    case ShotSize::detail:
      return BoardKind::detail;
  }
  return BoardKind::medium;
}

// Written words set the length, whatever seconds were given. Otherwise given seconds are held to
// 0.5 to 600, so 0.2 becomes 0.5 and 900 becomes 600; NaN is caught first because clamp would let
// it through. A story row with neither keeps the length it has.
void PrepStore::retime(AVRow& row, std::optional<double> seconds) {
  if (row.hasWrittenWords())
    row.seconds = AVScript::seconds(row.sound);
  else if (seconds)
    row.seconds = std::isnan(*seconds) ? 0.5 : std::clamp(*seconds, 0.5, 600.0);
  else if (row.story)
    return;
  else
    row.seconds = AVScript::seconds(row.sound);
}

ScriptPass PrepStore::updateScript(const std::vector<PictureInput>& pictures, const std::vector<SoundInput>& sounds,
                                   const std::map<std::string, std::string>& replies,
                                   const std::map<std::string, PrepQuestion>& questions) {
  std::vector<std::string> refused;
  AVScript stored = changeScript("The editor wrote the script’s picture", [&](AVScript& script) {
    // Emptied at the start, so that running the change again would not list a refusal twice.
    refused.clear();
    const std::set<std::string> asked = askedAbout(script.notes, true);
    if (script.pass == 0) script.pass = 1;
    const int64_t pass = script.pass;
    // Call it only with the id of a row found in the script, as it takes the number without a
    // check.
    auto position = [&](const std::string& id) { return std::to_string(*script.numberOf(id)); };
    for (const PictureInput& input : pictures) {
      AVRow* row = script.row(input.rowID);
      if (!row) {
        refused.push_back(input.rowID + ": no such row");
        continue;
      }
      // An absent mark compares unequal to true, so the picture counts as the editor's to change.
      if (row->picture.yours == true && !asked.count(row->id)) {
        refused.push_back("Row " + position(row->id) +
                          ": the director wrote this picture; change it only when a note on the row asks");
        continue;
      }
      // A new picture is built rather than the old one edited, so a yours mark on the old one
      // isn't carried over. The board is worked out from the words when the editor names none.
      AVPicture picture{input.text, input.size, input.move, input.board ? input.board : board(input)};
      picture.pass = pass;
      row->picture = picture;
      dropAnswered(row->question);
    }
    for (const SoundInput& input : sounds) {
      AVRow* row = script.row(input.rowID);
      if (!row) {
        refused.push_back(input.rowID + ": no such row");
        continue;
      }
      const bool isAsked = asked.count(row->id) > 0;
      // In a story row the editor writes the sound, unless the director already has. In any other
      // row text and ownWords need a note that asks, but kind, speaker and seconds may change
      // without one.
      if (row->story) {
        if (row->sound.yours == true && !isAsked) {
          refused.push_back("Row " + position(row->id) +
                            ": the director wrote what we hear; change it only when a note on the row asks");
          continue;
        }
      } else if ((input.text || input.ownWords) && !isAsked) {
        refused.push_back("Row " + position(row->id) +
                          ": the words are the script’s; change them only when a note on the row asks");
        continue;
      }
      if (input.kind) row->sound.kind = *input.kind;
      if (input.speaker) row->sound.speaker = prep::nilIfEmpty(input.speaker);
      if (input.text) row->sound.text = *input.text;
      if (input.ownWords) {
        if (*input.ownWords)
          row->sound.ownWords = true;
        else
          row->sound.ownWords.reset();
      }
      // Comes after text and ownWords are set, because the length depends on them.
      retime(*row, input.seconds);
    }
    prep::reply(script.notes, replies, refused);
    for (const auto& [rowID, question] : questions) {
      AVRow* row = script.row(rowID);
      if (!row)
        refused.push_back(rowID + ": no such row");
      else
        row->question = question;
    }
  });
  return {stored, refused};
}

Breakdown PrepStore::beginBreakdownPass() {
  return changeBreakdown("The editor started on the breakdown", [](Breakdown& b) { b.pass += 1; });
}

BreakdownPass PrepStore::updateBreakdown(const std::vector<SetupInput>& setups, const std::vector<ShotInput>& shots,
                                         const std::vector<std::string>& remove,
                                         const std::map<std::string, std::string>& replies,
                                         const std::map<std::string, PrepQuestion>& questions) {
  // Read once before the change, so row ids, lengths and the revision stored at the end all come
  // from the same script. The pointer must outlive the reference taken from it.
  const std::shared_ptr<const AVScript> held = storedScript(store_);
  const AVScript& script = *held;
  std::set<std::string> rowIDs;
  std::map<std::string, double> rowSeconds;
  for (const AVRow& row : script.rows) {
    rowIDs.insert(row.id);
    rowSeconds.emplace(row.id, row.seconds);
  }
  // Row ids the script doesn't have are left out without a refusal; the order given is kept.
  auto rowsOf = [&](const std::vector<std::string>& given) {
    std::vector<std::string> kept;
    for (const std::string& id : given)
      if (rowIDs.count(id)) kept.push_back(id);
    return kept;
  };
  std::vector<std::string> refused, toFix;
  Breakdown stored = changeBreakdown("The editor broke down the script", [&](Breakdown& b) {
    refused.clear();
    std::map<std::string, std::string> before;
    for (const BreakdownShot& shot : b.shots) before.emplace(shot.id, shot.code);
    const std::set<std::string> asked = askedAbout(b.notes, false);
    if (b.pass == 0) b.pass = 1;
    const int64_t pass = b.pass;
    // Once the breakdown is OK'd, new shots are marked as added after it, shots can't change
    // setup, and those the director set up can't be removed.
    const bool ok = b.okAt.has_value();
    const std::string sameName;

    for (const SetupInput& input : setups) {
      BreakdownSetup* existing = nullptr;
      if (input.id)
        for (BreakdownSetup& s : b.setups)
          if (s.id == *input.id) {
            existing = &s;
            break;
          }
      if (existing) {
        existing->name = input.name;
        // Blank needs leave the old ones in place, unlike a blank how or why on a shot, which
        // clears the field.
        if (auto needs = prep::nilIfEmpty(input.needs)) existing->needs = needs;
        if (input.noCamera) existing->noCamera = input.noCamera;
        continue;
      }
      // A new setup with the name of an existing one is passed over, its needs and noCamera with
      // it. Shots that give that name still find the one already there.
      const std::string folded = text::folded(input.name);
      if (std::any_of(b.setups.begin(), b.setups.end(),
                      [&](const BreakdownSetup& s) { return text::folded(s.name) == folded; }))
        continue;
      // One above the largest, not one above the count: after setups 1 and 4 the next is 5, where
      // counting would give 3.
      int64_t largest = 0;
      for (const BreakdownSetup& s : b.setups) largest = std::max(largest, s.number);
      b.setups.push_back(BreakdownSetup{input.id.value_or(newID("setup")), largest + 1, input.name,
                                        prep::nilIfEmpty(input.needs), input.noCamera});
    }

    // The id is tried first, and an unknown id falls back on the name. Setups were handled before
    // this, so a shot can name one added in the same update. The pointer holds because the setups
    // don't change while the shots are gone through.
    auto resolve = [&](const ShotInput& input) -> const BreakdownSetup* {
      if (input.setupID)
        if (const BreakdownSetup* s = b.setup(*input.setupID)) return s;
      if (input.setup) {
        const std::string folded = text::folded(*input.setup);
        for (const BreakdownSetup& s : b.setups)
          if (text::folded(s.name) == folded) return &s;
      }
      return nullptr;
    };

    for (const ShotInput& input : shots) {
      // An id that matches no shot isn't an error: the shot is added under that id, as long as its
      // setup can be found.
      BreakdownShot* shot = input.id ? b.shot(*input.id) : nullptr;
      if (!shot) {
        const BreakdownSetup* setup = resolve(input);
        if (!setup) {
          refused.push_back(input.what.value_or("A shot") + ": name a setup from this breakdown");
          continue;
        }
        BreakdownShot added;
        added.id = input.id.value_or(newID("shot"));
        added.setupID = setup->id;
        added.rowIDs = input.rowIDs ? rowsOf(*input.rowIDs) : std::vector<std::string>();
        added.what = input.what.value_or("");
        added.how = prep::nilIfEmpty(input.how);
        added.why = prep::nilIfEmpty(input.why);
        added.makePlan = prep::nilIfEmpty(input.makePlan);
        added.size = input.size;
        added.move = input.move;
        added.board = input.board;
        if (input.seconds)
          added.seconds = *input.seconds;
        else {
          // Without seconds a shot lasts as long as its rows together, so rows of 3 and 4.5 s give
          // 7.5. Each id is in the map, as rowsOf let only known ones through.
          double sum = 0;
          for (const std::string& id : added.rowIDs) sum += rowSeconds[id];
          added.seconds = sum;
        }
        // Written as a negation so that NaN ends up at 1 as well, along with a shot that has no
        // rows.
        if (!(added.seconds > 1)) added.seconds = 1;
        added.source = input.source.value_or(ShotSource::shoot);
        added.estimate = input.estimate;
        added.pass = pass;
        if (ok) added.addedAfterOK = true;
        b.shots.push_back(std::move(added));
        continue;
      }
      const bool isAsked = asked.count(shot->id) > 0;
      // Fields the director marked are kept silently, without an entry in refused, unless a note
      // asks about the shot. Only what, how, size, move and source are guarded this way.
      auto keeps = [&](const char* name) {
        return !isAsked && shot->yours &&
               std::find(shot->yours->begin(), shot->yours->end(), name) != shot->yours->end();
      };
      if (input.what && !keeps("what")) shot->what = *input.what;
      if (input.how && !keeps("how")) shot->how = prep::nilIfEmpty(input.how);
      if (input.why) shot->why = prep::nilIfEmpty(input.why);
      if (input.size && !keeps("size")) shot->size = input.size;
      if (input.move && !keeps("move")) shot->move = input.move;
      if (input.seconds) shot->seconds = *input.seconds;
      if (input.source && !keeps("source")) shot->source = *input.source;
      if (input.board) shot->board = input.board;
      if (input.rowIDs) shot->rowIDs = rowsOf(*input.rowIDs);
      if (input.makePlan) shot->makePlan = prep::nilIfEmpty(input.makePlan);
      if (input.estimate) shot->estimate = input.estimate;
      // A setup that can't be found leaves the shot where it is. When the move is refused, the
      // other changes in the same input have already been made and stay.
      if (const BreakdownSetup* setup = resolve(input); setup && setup->id != shot->setupID) {
        if (ok)
          refused.push_back(shot->code + ": its number is its slate now; add a new shot in the other setup instead");
        else
          shot->setupID = setup->id;
      }
      shot->pass = pass;
      dropAnswered(shot->question);
    }

    for (const std::string& id : remove) {
      const BreakdownShot* shot = b.shot(id);
      if (!shot) continue;
      // Attached footage or a source the director chose counts as set up. Before the OK even such
      // a shot can be removed.
      const bool setUp = shot->haveAssetID || (shot->yours && std::find(shot->yours->begin(), shot->yours->end(),
                                                                        "source") != shot->yours->end());
      if (ok && setUp) {
        refused.push_back(shot->code + ": the director set this one up; ask before taking it out");
        continue;
      }
      std::erase_if(b.shots, [&](const BreakdownShot& s) { return s.id == id; });
    }

    prep::reply(b.notes, replies, refused);
    for (const auto& [shotID, question] : questions) {
      BreakdownShot* shot = b.shot(shotID);
      if (!shot)
        refused.push_back(shotID + ": no such shot");
      else
        shot->question = question;
    }
    // Numbering waits until shots are added, moved and removed, so it works on the final list. The
    // sentences above therefore use the codes from before it, and keepNumbers gets those same old
    // codes to work with.
    number(b, script);
    toFix = keepNumbers(b, before);
    b.scriptRevision = script.revision;
  });
  return {stored, refused, toFix};
}

}  // namespace korvessan
