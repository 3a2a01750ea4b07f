/*
 * Checks the planning of a film, from its script through the breakdown into setups and shots to
 * the takes filed in Dailies. Script and breakdown are each stored whole; a change applies an
 * edit, raises the revision and logs an event, and a change that fails writes nothing. The
 * director's calls throw when refused, while the editor's passes apply what they can and list the
 * rest. Once the breakdown is OK'd, its shot codes serve as slates: Dailies is laid out from them
 * and footage is filed under them.
 */
#include "DirectingFixture.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/PrepStore.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class PrepStoreTest : public DirectingFixture {
protected:
  // Gives a new PrepStore for each call, so no test leans on what an earlier object held.
  PrepStore prep() { return store->prep(); }
  // The directing rows and the event log as the sqlite3 shell shows them.
  std::string stored() {
    // The hex form compares payloads byte for byte, and the count catches an event logged for a
    // change that wasn't made.
    return cli("SELECT key, hex(payload) FROM directing ORDER BY key; SELECT COUNT(*) FROM events;");
  }
  std::string scriptBytes() { return cli("SELECT CAST(payload AS TEXT) FROM directing WHERE key = 'script';"); }
  // The call must throw. What is stored is compared before and after, so a refusal that wrote part
  // of its change or logged an event fails here too.
  template <class F>
  void expectPrepRefusal(F&& op, const std::string& code, const std::string& message) {
    std::string before = stored();
    KorvessanError e = failure(op);
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
    EXPECT_EQ(stored(), before);
  }
  // A script of rows with these sound texts, stored as the first change.
  AVScript scriptOf(const std::vector<std::string>& lines) {
    // Row ids count from row-1 in the order of the texts. All rows go in with one change, which
    // leaves the script at revision 1.
    return prep().changeScript("setup", [&](AVScript& s) {
      for (size_t i = 0; i < lines.size(); ++i) {
        AVSound sound{HeardKind::onCamera, std::nullopt, lines[i]};
        s.rows.push_back(AVRow::make("row-" + std::to_string(i + 1), std::nullopt, {}, sound));
      }
    });
  }
  BreakdownShot shot(const std::string& id, const std::string& setup, std::vector<std::string> rows) {
    BreakdownShot s;
    s.id = id;
    s.setupID = setup;
    s.rowIDs = std::move(rows);
    s.what = "What " + id;
    s.seconds = 2;
    return s;
  }
};

}  // namespace

TEST_F(PrepStoreTest, ChangesAreStoredWholeWithOneEventEach) {
  EXPECT_FALSE(prep().script());
  EXPECT_FALSE(prep().breakdown());
  int64_t since = lastEvent();
  // An edit that alters nothing still counts as a change: the revision goes up and an event is
  // logged.
  AVScript first = prep().changeScript("Nothing", [](AVScript&) {});
  EXPECT_EQ(first.revision, 1);
  EXPECT_TRUE(first.updatedAt);
  prep().changeScript("Nothing again", [](AVScript&) {});
  // The 1 in both events isn't the script's own revision, which has reached 2 by now.
  EXPECT_EQ(eventsSince(since), "script.updated|1|Nothing\nscript.updated|1|Nothing again\n");
  EXPECT_EQ(prep().script()->revision, 2);
  AVScript withPath = prep().changeScript("Path", [](AVScript& s) {
    s.source = ScriptSource{"a.fountain", "/tmp/x/a.fountain", 1, 1};
  });
  EXPECT_NE(scriptBytes().find(R"("path":"/tmp/x/a.fountain")"), std::string::npos);
  // Position 1 is right behind the opening brace.
  EXPECT_EQ(scriptBytes().find(R"("notes")"), 1u);  // keys sorted: notes first

  // The error comes from inside the edit, so the edited script is never written and the caller
  // gets the error as it was thrown.
  expectPrepRefusal(
      [&] { prep().changeScript("Fails", [](AVScript&) { throw KorvessanError("row_not_found", "No."); }); },
      "row_not_found", "No.");
  EXPECT_EQ(prep().script(), withPath);
}

TEST_F(PrepStoreTest, ACorruptPayloadFailsEveryReadAndChangeAndStays) {
  // The text is valid JSON, so it is decoding it into a script that fails. If it were taken for no
  // script at all, the next change would overwrite what is stored.
  store->database().write([](Database& db) {
    db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('script', ?)",
               {Blob{R"({"rows":[],"sections":[]})"}});
  });
  std::string before = stored();
  EXPECT_THROW(prep().script(), KorvessanError);
  EXPECT_THROW(prep().okScript(), KorvessanError);
  EXPECT_THROW(prep().beginScriptPass(), KorvessanError);
  EXPECT_THROW(prep().updateScript({}, {}, {}, {}), KorvessanError);
  EXPECT_EQ(stored(), before);
}

TEST_F(PrepStoreTest, DirectorsRowEditsAndTheirErrors) {
  scriptOf({"Hello there", "Second line"});
  expectPrepRefusal([&] { prep().removeRow("row-9"); }, "row_not_found", "There’s no row row-9.");
  expectPrepRefusal([&] { prep().addScriptNote({"row-9"}, std::nullopt, "x"); }, "row_not_found",
                    "The note has no rows.");
  expectPrepRefusal([&] { prep().turnOverScriptNotes(); }, "no_notes", "There are no notes to turn over.");
  expectPrepRefusal([&] { prep().answerRowQuestion("row-1", std::nullopt, "x"); }, "question_not_found",
                    "Row row-1 has no question.");

  // Only the speaker: no marks, same seconds.
  AVScript s = prep().editRow("row-1", std::nullopt, {}, {}, std::nullopt, std::nullopt,
                              Change<std::string>::set("Ana"), std::nullopt);
  EXPECT_EQ(s.rows[0].sound.speaker, "Ana");
  EXPECT_FALSE(s.rows[0].sound.yours || s.rows[0].picture.yours);
  // New picture text marks the picture as the director's, and giving the last argument, even as
  // false, marks the sound as well.
  s = prep().editRow("row-1", "A door", Change<ShotSize>::set(ShotSize::close), {}, std::nullopt, std::nullopt, {},
                     false);
  EXPECT_EQ(s.rows[0].picture.yours, true);
  EXPECT_EQ(s.rows[0].sound.yours, true);
  EXPECT_FALSE(s.rows[0].sound.ownWords);
  EXPECT_EQ(s.rows[0].picture.size, ShotSize::close);

  // A row to follow that doesn't exist puts the new row first, whereas a move with no row to
  // follow puts it last.
  auto [added, id] = prep().addRow("row-nowhere", HeardKind::music);
  EXPECT_EQ(added.rows.front().id, id);
  EXPECT_EQ(added.rows.front().seconds, 2);
  s = prep().moveRow(id, std::nullopt);
  EXPECT_EQ(s.rows.back().id, id);

  // row-9 doesn't exist and is left out without an error. The note stands because row-2 remains;
  // the one above was refused because no row was left.
  PrepNote written = prep().addScriptNote({"row-9", "row-2"}, NoteKind::pace, "Slower");
  EXPECT_EQ(written.number, 1);
  EXPECT_EQ(written.rowIDs, (std::vector<std::string>{"row-2"}));
  // A note of blanks can be written, but turning the notes over drops it instead of handing it to
  // the editor.
  prep().addScriptNote({"row-1"}, std::nullopt, "  \t ");
  s = prep().turnOverScriptNotes();
  EXPECT_EQ(s.notes[0].state, PrepNoteState::turnedOver);
  EXPECT_EQ(s.notes[1].state, PrepNoteState::dropped);
  // After the turnover even the dropped note is closed to edits.
  expectPrepRefusal([&] { prep().editScriptNote(s.notes[1].id, "x", {}, false); }, "note_turned_over",
                    "Note 2 is with the editor.");
  // A turned-over note keeps its rows when one goes.
  s = prep().removeRow("row-2");
  EXPECT_EQ(s.notes[0].rowIDs, (std::vector<std::string>{"row-2"}));

  // The OK stores the revision it leaves the script at, so nothing has changed right after it and
  // the next change, here a move, shows up.
  s = prep().okScript();
  EXPECT_EQ(s.okRevision, s.revision);
  EXPECT_FALSE(s.changedSinceOK());
  s = prep().moveRow("row-1", std::nullopt);
  EXPECT_TRUE(s.changedSinceOK());
}

TEST_F(PrepStoreTest, TheEditorsScriptPass) {
  scriptOf({"one two three", "", "four"});
  // This marks the picture of row-3 as the director's, which the pass below must respect.
  prep().editRow("row-3", "The director's", {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  int64_t since = lastEvent();
  // A pass with nothing in it still counts: it gets number 1 and an event.
  ScriptPass pass = prep().updateScript({}, {}, {}, {});
  EXPECT_EQ(pass.script.pass, 1);
  EXPECT_TRUE(pass.refused.empty());
  EXPECT_EQ(eventsSince(since), "script.updated|1|The editor wrote the script’s picture\n");

  PrepQuestion q{"q1", "Which?"};
  q.createdAt = 1;
  // Refused entries don't stop the others. They are listed in the order of the arguments,
  // pictures, then sounds, then replies; a row that exists is named by its place, one that doesn't
  // by its id.
  pass = prep().updateScript(
      {{"row-1", "Title: Morning"}, {"row-9", "x"}, {"row-3", "Mine now"}, {"row-2", "A screen recording"}},
      {{"row-1", std::nullopt, "   ", std::nullopt, std::nullopt, std::nullopt},
       {"row-2", std::nullopt, std::nullopt, "new words", std::nullopt, std::nullopt},
       {"row-2", HeardKind::effect, std::nullopt, std::nullopt, std::nullopt, 900.0}},
      {{"7", "Done"}}, {{"row-2", q}});
  EXPECT_EQ(
      pass.refused,
      (std::vector<std::string>{
          "row-9: no such row", "Row 3: the director wrote this picture; change it only when a note on the row asks",
          "Row 2: the words are the script’s; change them only when a note on the row asks", "7: no such note"}));
  // The kind of board is read from the wording: "Title:" gives a title, "screen recording" a
  // screen.
  EXPECT_EQ(pass.script.rows[0].picture.board, BoardKind::title);
  // The second call still stamps the picture with pass 1, so calling updateScript again doesn't by
  // itself start a new pass.
  EXPECT_EQ(pass.script.rows[0].picture.pass, 1);
  // A speaker made of blanks counts as none.
  EXPECT_FALSE(pass.script.rows[0].sound.speaker);
  EXPECT_EQ(pass.script.rows[1].picture.board, BoardKind::screen);
  EXPECT_EQ(pass.script.rows[1].sound.kind, HeardKind::effect);
  // 900 s is held to the limit of 600. This entry went through although the one before it, for the
  // words of the same row, was refused.
  EXPECT_EQ(pass.script.rows[1].seconds, 600);
  EXPECT_EQ(pass.script.rows[1].question, q);

  // Asked about by a turned-over note, the director's picture may change, and a reply by number closes it.
  prep().addScriptNote({"row-3"}, std::nullopt, "Redo");
  prep().turnOverScriptNotes();
  // The editor's new picture loses the director's mark, its board follows the shot size, and "1"
  // in the reply is the note's number, not its id.
  pass = prep().updateScript({{"row-3", "Redone", ShotSize::close}}, {}, {{"1", "Redone it"}}, {});
  EXPECT_TRUE(pass.refused.empty());
  EXPECT_FALSE(pass.script.rows[2].picture.yours);
  EXPECT_EQ(pass.script.rows[2].picture.board, BoardKind::close);
  EXPECT_EQ(pass.script.notes[0].state, PrepNoteState::done);
  // A note that is done takes no further reply, so sending one again is listed as refused.
  pass = prep().updateScript({}, {}, {{"1", "Again"}}, {});
  EXPECT_EQ(pass.refused, (std::vector<std::string>{"Note 1 isn’t turned over"}));
}

TEST_F(PrepStoreTest, BreakdownEditsTheOKAndTheDailiesThatFollow) {
  scriptOf({"a", "b", "c"});
  expectPrepRefusal([&] { prep().okBreakdown(); }, "breakdown_empty", "There are no shots to OK.");
  // A shot can name its setup by id or by name. Names are compared without regard to case, so
  // "Kitchen" and "kitchen" become one and four inputs make three setups. A shot whose setup isn't
  // found is refused under its own description.
  BreakdownPass pass = prep().updateBreakdown(
      {{std::nullopt, "Kitchen"}, {std::nullopt, "kitchen"}, {"setup-x", "Desk", "  "}, {std::nullopt, "Empty"}},
      {{std::nullopt, std::nullopt, "Kitchen", std::vector<std::string>{"row-3", "row-zz"}, "Pours tea"},
       {std::nullopt, "setup-x", std::nullopt, std::vector<std::string>{"row-1"}, "Types, see 1B"},
       {std::nullopt, std::nullopt, "Garden", std::nullopt, "Nowhere"}},
      {}, {}, {});
  EXPECT_EQ(pass.refused, (std::vector<std::string>{"Nowhere: name a setup from this breakdown"}));
  ASSERT_EQ(pass.breakdown.setups.size(), 3u);
  EXPECT_EQ(pass.breakdown.setups[0].id, "setup-x");  // its shot is under row 1
  // Codes follow the script, not the order of the input: the desk was given after the kitchen but
  // gets number 1 because its shot is under row-1.
  EXPECT_EQ(pass.breakdown.shots[0].code, "1A");
  EXPECT_EQ(pass.breakdown.shots[1].code, "2A");
  // row-zz isn't in the script and is dropped from the shot without a refusal.
  EXPECT_EQ(pass.breakdown.shots[1].rowIDs, (std::vector<std::string>{"row-3"}));
  EXPECT_EQ(pass.breakdown.shots[1].seconds, 1.5);
  // Codes written in a description are looked up among the shots. An unknown one is only pointed
  // out; the shot is kept as written.
  EXPECT_EQ(pass.toFix, (std::vector<std::string>{"1A names 1B, but no shot has that number."}));

  // Neither the shot nor the asset exists. The asset is checked first, so the error names it.
  expectPrepRefusal([&] { prep().attachFootage("shot-zz", "asset-9", std::nullopt); }, "asset_not_found",
                    "Asset asset-9 not found.");
  int64_t since = lastEvent();
  // The OK changes two stored documents, each with its own event: the breakdown first, then the
  // Dailies laid out from it.
  Breakdown b = prep().okBreakdown();
  EXPECT_EQ(b.setups.size(), 2u);  // "Empty" had no shots
  EXPECT_EQ(eventsSince(since),
            "breakdown.updated|1|OK’d the breakdown\ndailies.updated|1|Laid out Dailies from the breakdown\n");
  Dailies d = store->dailies().dailies();
  ASSERT_EQ(d.scenes.size(), 2u);
  // Each setup left becomes a scene whose id is built from the setup's, and its shots become the
  // setups of that scene, listed by code.
  EXPECT_EQ(d.scenes[0].id, "scene-setup-x");
  EXPECT_EQ(d.scenes[0].setups, (std::vector<DailiesSetup>{{"1A", "Types, see 1B"}}));

  since = lastEvent();
  // Attaching footage lays Dailies out again before filing the asset, so the scene is there to
  // take it. It becomes T1 because the shot had no take yet.
  b = prep().attachFootage(b.shots[1].id, "asset-1", std::nullopt);
  EXPECT_EQ(eventsSince(since),
            "breakdown.updated|1|Added footage you have\ndailies.updated|1|Laid out Dailies from the breakdown\n"
            "dailies.updated|1|Filed 2A by its slate\n");
  EXPECT_EQ(b.shots[1].yours, (std::vector<std::string>{"source"}));
  d = store->dailies().dailies();
  EXPECT_EQ(d.takes.at("asset-1").code, "T1");
  EXPECT_EQ(d.takes.at("asset-1").unlogged, true);
  auto coverage = prep().coverage();
  EXPECT_EQ(coverage.at(b.shots[1].id), ShotCoverage::gotTakes({"asset-1"}));
  EXPECT_EQ(coverage.at(b.shots[0].id), ShotCoverage::planned());

  // After the OK: a removal of footage the director has is refused, a move too, new shots take free letters.
  pass = prep().updateBreakdown({}, {{b.shots[0].id, std::nullopt, "Kitchen"}}, {b.shots[1].id}, {}, {});
  EXPECT_EQ(pass.refused,
            (std::vector<std::string>{"1A: its number is its slate now; add a new shot in the other setup instead",
                                      "2A: the director set this one up; ask before taking it out"}));
}

TEST_F(PrepStoreTest, NewShotsPastZAfterTheOKTakeDistinctCodes) {
  scriptOf({"a"});
  std::vector<ShotInput> many;
  // Twenty-six shots use up the letters A to Z of setup 1.
  for (int i = 0; i < 26; ++i) many.push_back({std::nullopt, std::nullopt, "Room"});
  prep().updateBreakdown({{std::nullopt, "Room"}}, many, {}, {}, {});
  Breakdown b = prep().okBreakdown();
  EXPECT_EQ(b.shots.back().code, "1Z");
  // Both shots arrive in one call, so the second must see the code just given to the first, or
  // both would become 1Z1. With no letter free, a number is put after 1Z.
  BreakdownPass pass = prep().updateBreakdown(
      {}, {{std::nullopt, std::nullopt, "Room"}, {std::nullopt, std::nullopt, "Room"}}, {}, {}, {});
  std::vector<std::string> codes;
  for (const auto& s : pass.breakdown.shots)
    if (s.addedAfterOK) codes.push_back(s.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"1Z1", "1Z2"}));
}

TEST_F(PrepStoreTest, FilingBySlateFromTheFileName) {
  MediaAsset named;
  named.id = "asset-2";
  // Case is ignored: this name is read as slate 12A, take 3.
  named.name = "12a_t3.mov";
  named.path = "/v/12a_t3.mov";
  named.duration = sec(5);
  MediaAsset zero = named;
  zero.id = "asset-3";
  // The leading zero keeps this name from matching slate 12A, so the asset stays unfiled.
  zero.name = "012a.mov";
  store->update(store->revision(), "assets", "assets", "Assets", [&](Project& p) {
    p.assets.push_back(named);
    p.assets.push_back(zero);
  });
  EXPECT_TRUE(prep().fileBySlate().empty());  // no breakdown yet
  // The breakdown is set directly, OK included, so the slate is 12A without eleven setups before
  // it.
  prep().changeBreakdown("setup", [](Breakdown& b) {
    b.setups = {{"setup-1", 12, "Hall"}};
    BreakdownShot s;
    s.id = "shot-1";
    s.code = "12A";
    s.setupID = "setup-1";
    b.shots = {s};
    b.okAt = 1;
  });
  // The result maps each asset filed by this call to its code; assets whose names match no slate
  // aren't in it.
  auto filed = prep().fileBySlate();
  EXPECT_EQ(filed, (std::map<std::string, std::string>{{"asset-2", "12A"}}));
  TakeInfo take = store->dailies().dailies().takes.at("asset-2");
  EXPECT_EQ(take.setupCode, "12A");
  EXPECT_EQ(take.code, "T3");
  EXPECT_EQ(take.sceneID, "scene-setup-1");
  EXPECT_FALSE(store->dailies().dailies().takes.count("asset-3"));
  EXPECT_TRUE(prep().fileBySlate().empty());  // filed takes aren't read again
}

TEST_F(PrepStoreTest, TakeNumbersSkipWhatCannotGrow) {
  Breakdown b;
  b.setups = {{"setup-1", 2, "Hall"}};
  BreakdownShot s;
  s.id = "shot-1";
  s.code = "2C";
  s.setupID = "setup-1";
  b.shots = {s};
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "setup", [](Dailies& d) {
    // Of these takes only T1 and T10 count. Tx has no number, and 9223372036854775807 is the
    // largest signed 64-bit value, so adding one would overflow. The next take is 10 + 1 = 11,
    // which also shows that takes are compared as numbers, not as text.
    for (auto [id, code] : std::vector<std::pair<std::string, std::string>>{
             {"a", "T1"}, {"b", "T9223372036854775807"}, {"c", "Tx"}, {"d", "T10"}}) {
      TakeInfo t(id);
      t.setupCode = "2C";
      t.code = code;
      d.takes[id] = t;
    }
  });
  prep().file("new", s, std::nullopt, b);
  EXPECT_EQ(store->dailies().dailies().takes.at("new").code, "T11");
  int64_t since = lastEvent();
  // The setup of this shot isn't in the breakdown, so there is no scene to file it under. The call
  // writes nothing and logs no event.
  BreakdownShot orphan = s;
  orphan.setupID = "setup-gone";
  prep().file("other", orphan, std::nullopt, b);
  EXPECT_EQ(eventsSince(since), "");
}

TEST_F(PrepStoreTest, BringingInANewDraftMergesByTheWords) {
  // A heading alone gives no row, so the import is refused before anything is stored. The message
  // depends on the kind asked for.
  expectPrepRefusal([&] { prep().importScript("# Only a heading", "empty.md", std::nullopt, ScriptKind::script); },
                    "script_empty", "empty.md has no words Korvessan can use.");
  expectPrepRefusal([&] { prep().importScript("", "empty.md", std::nullopt, ScriptKind::story); }, "script_empty",
                    "empty.md has no story Korvessan can use.");
  AVScript first = prep().importScript("GUIDE: We should go.\n\nThe lake was cold.\n\n?!\n\nHOST: Never.", "draft.txt",
                                       "/films/draft.txt", ScriptKind::script);
  ASSERT_EQ(first.rows.size(), 4u);
  EXPECT_EQ(first.source->fileName, "draft.txt");
  // 3 + 4 + 1 + 1: the speakers GUIDE and HOST aren't counted, but "?!" is.
  EXPECT_EQ(first.source->words, 9);
  prep().editRow(first.rows[0].id, "   ", {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  prep().editRow(first.rows[1].id, "Her hands", {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  PrepNote onHost = prep().addScriptNote({first.rows[3].id}, std::nullopt, "Louder");
  PrepNote onLake = prep().addScriptNote({first.rows[1].id, first.rows[3].id}, std::nullopt, "Both");
  prep().okScript();

  int64_t since = lastEvent();
  // Rows are matched by their words, with capitals and punctuation set aside. The lake line comes
  // twice, and the first one takes the old row, comma and all, although the second repeats the old
  // text exactly.
  AVScript second = prep().importScript(
      "GUIDE: we SHOULD go!\n\nThe lake, was cold.\n\nThe lake was cold.\n\n[A wide view]\nNew line here.", "v2.txt",
      std::nullopt, ScriptKind::script);
  EXPECT_EQ(eventsSince(since), "script.updated|1|Brought in v2.txt\n");
  ASSERT_EQ(second.rows.size(), 4u);
  // Only capitals and punctuation changed: the row keeps its id and its own wording.
  EXPECT_EQ(second.rows[0].id, first.rows[0].id);
  EXPECT_EQ(second.rows[0].sound.text, "We should go.");
  EXPECT_EQ(second.rows[1].id, first.rows[1].id);
  EXPECT_EQ(second.rows[1].picture.text, "Her hands");
  EXPECT_NE(second.rows[2].id, first.rows[1].id);  // the repeat comes in new
  // The line in brackets becomes a hint on the row after it and not a row of its own.
  EXPECT_EQ(second.rows[3].hint, "A wide view");
  EXPECT_EQ(second.notes[0].state, PrepNoteState::dropped);  // its row went
  EXPECT_EQ(second.notes[1].state, PrepNoteState::written);  // one of its rows stayed
  EXPECT_TRUE(second.changedSinceOK());
  // A plain script leaves the kind unset; a story is recorded as one, as the import below shows.
  EXPECT_FALSE(second.kind);
  (void)onHost;
  (void)onLake;

  TempFolder files;
  std::string latin = files / "latin.txt";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is read. The byte E9 followed by a space isn't valid UTF-8; the import takes it as
  // the Latin-1 é.
  std::ofstream(latin, std::ios::binary) << "Caf\xE9 au lait.";
  AVScript fromFile = prep().importScript(std::filesystem::path(latin), ScriptKind::story);
  // The text of a story goes into the row's story field, not into its sound.
  EXPECT_EQ(fromFile.rows[0].story, "Café au lait.");
  EXPECT_EQ(fromFile.kind, ScriptKind::story);
  EXPECT_EQ(fromFile.source->path, latin);
  // The message gives the file's name without its folder.
  expectPrepRefusal([&] { prep().importScript(std::filesystem::path(files / "none.txt"), ScriptKind::script); },
                    "script_unreadable", "Korvessan can’t read none.txt. Bring in a text, Markdown or Fountain file.");
}

// A breakdown pass keeps the script it decoded for the same stored text
// only: a new draft, and another film in the same process, are read anew.
TEST_F(PrepStoreTest, ABreakdownPassReadsTheScriptAsItIsStoredNow) {
  scriptOf({"a", "b"});
  // The same input is used three times. What it leads to depends on whether the script of the film
  // at hand has a row-3.
  const ShotInput onRow3{std::nullopt, std::nullopt, "Kitchen", std::vector<std::string>{"row-3"}, "Pours tea"};
  // An unknown row doesn't refuse the shot; it is kept without rows.
  BreakdownPass first = prep().updateBreakdown({{std::nullopt, "Kitchen"}}, {onRow3}, {}, {}, {});
  ASSERT_EQ(first.breakdown.shots.size(), 1u);
  EXPECT_TRUE(first.breakdown.shots[0].rowIDs.empty());  // no row 3 yet

  prep().changeScript("a third row", [](AVScript& s) {
    s.rows.push_back(AVRow::make("row-3", std::nullopt, {}, {HeardKind::onCamera, std::nullopt, "c"}));
  });
  // The input has no id, so it adds a second shot and doesn't update the first. Kitchen is found
  // by name in the stored breakdown, so no setup is passed.
  BreakdownPass second = prep().updateBreakdown({}, {onRow3}, {}, {}, {});
  ASSERT_EQ(second.breakdown.shots.size(), 2u);
  EXPECT_EQ(second.breakdown.shots[0].rowIDs, (std::vector<std::string>{"row-3"}));  // 1A now, before the rowless one
  // A script kept from the first pass would leave its older revision here.
  EXPECT_EQ(second.breakdown.scriptRevision, prep().script()->revision);

  // Another film's pass in between never lends its rows to this one.
  auto other = ProjectStore::create(temp / "Other.korvessan", "Other");
  // This film has no script, so row-3 is unknown here although the pass just before, on the first
  // film, found it.
  BreakdownPass elsewhere = other->prep().updateBreakdown({{std::nullopt, "Kitchen"}}, {onRow3}, {}, {}, {});
  EXPECT_TRUE(elsewhere.breakdown.shots[0].rowIDs.empty());
}
