/*
 * Covers the directing side of a film: editor status, finishing items, credits, license documents,
 * and the locks on scenes and picture. State, editor status and dailies are separate encoded rows
 * of the `directing` table, read here through the sqlite3 shell. A picture lock reads the notes
 * and changes both the state and the dailies, so its refusals must leave both rows and the event
 * log alone. Most tests note the event cursor before a step and compare the events that follow it.
 */
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class DirectingStateStoreTest : public FilmFixture {
protected:
  std::string shell(const std::string& sql) { return sqliteShell(databasePath(), sql); }
  std::string payload(const std::string& key) {
    return shell("SELECT payload FROM directing WHERE key = '" + key + "'");
  }
  // Kind and summary are joined into one string, so comparing the lists checks the order of events
  // too.
  std::vector<std::string> eventsSince(int64_t id) {
    std::vector<std::string> out;
    for (const ProjectEvent& e : store->events(id)) out.push_back(e.kind + ": " + e.summary);
    return out;
  }
  int64_t lastEventID() { return store->eventCursor(); }
  // Unshaped, the note is an open one that holds up a picture lock; `shape` changes only what a
  // case is about. The row is inserted directly, past the checks of the notes operations.
  void putNote(const std::string& id, const std::function<void(ReviewComment&)>& shape) {
    ReviewComment note;
    note.id = id;
    note.status = "open";
    note.scope = "cut";
    note.text = "A note";
    note.author = "Director";
    shape(note);
    store->database().write([&](Database& db) {
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, 0)", {id, Blob{encodeText(note)}});
    });
  }
  // Binary mode and a `std::string` keep every byte, zeros included. The stream is a temporary
  // that closes at the end of its statement, so the file is complete when the path is returned.
  std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = temp / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(DirectingStateStoreTest, UpdatesAndEditorStatus) {
  int64_t mark = lastEventID();
  DirectingState s =
      store->directing().updateDirectingState("Paused the editor", [](DirectingState& v) { v.editorPaused = true; });
  // The shell adds the newline; the rest must equal the returned state byte for byte.
  EXPECT_EQ(payload("state"), encodeText(s) + "\n");
  EXPECT_EQ(eventsSince(mark), std::vector<std::string>{"directing.updated: Paused the editor"});
  // Nothing has changed the film itself, so the event carries revision 0.
  EXPECT_EQ(shell("SELECT revision FROM events ORDER BY id DESC LIMIT 1"), "0\n");

  mark = lastEventID();
  store->directing().setEditorStatus("Logging", std::string("12 takes"), 0.5, std::nullopt);
  // Each call replaces the whole status: the detail "12 takes" is gone after it, and an empty
  // phase is accepted.
  store->directing().setEditorStatus("", std::nullopt, std::nullopt, std::string("claude"));
  auto status = store->directing().editorStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->phase, "");
  EXPECT_EQ(status->agent, "claude");
  EXPECT_EQ(status->detail, std::nullopt);
  EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"editor.status: Logging", "editor.status: "}));
  EXPECT_EQ(decodeText<EditorStatus>(payload("editorStatus")), *status);
}

TEST_F(DirectingStateStoreTest, FinishingAndCredits) {
  FinishingItem color{"color", "Colour", "Halfway", "working", {"editor"}, 0.5};
  DirectingState s = store->directing().updateFinishing({color});
  // "color" is already among the six items the list starts with, so it is replaced in place and
  // the count stays at six.
  ASSERT_EQ(s.finishing->size(), 6u);
  EXPECT_EQ(s.finishing->at(0), color);
  FinishingItem extra{"poster", "Poster", "", "todo", {"you"}, std::nullopt};
  FinishingItem extra2 = extra;
  extra2.state = "done";
  // "poster" is new and comes twice. It is added once, 6 + 1 = 7, and the later of the two wins.
  s = store->directing().updateFinishing({extra, extra2});
  ASSERT_EQ(s.finishing->size(), 7u);
  EXPECT_EQ(s.finishing->back(), extra2);
  const int64_t mark = lastEventID();
  // An empty update still records its event.
  store->directing().updateFinishing({});
  EXPECT_EQ(eventsSince(mark), std::vector<std::string>{"directing.updated: Updated finishing"});

  const std::string before = payload("state");
  // One text is blank once trimmed, the other a single character over the limit.
  for (const std::string& bad : {std::string(" \n \n"), std::string(2001, 'x')}) {
    KorvessanError e = failure([&] { store->directing().saveCredits(bad); });
    EXPECT_EQ(e.code(), "invalid_credits");
    EXPECT_EQ(e.message(), "Write the credits in 1 to 2,000 characters.");
  }
  EXPECT_EQ(payload("state"), before);
  // Blank lines around the text are cut before counting, so 2,000 characters and three newlines
  // still fit.
  s = store->directing().saveCredits("\n\n" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(s.credits, std::string(2000, 'x'));
  s = store->directing().saveCredits("  Camera\n  Ana  \n");
  // Only the ends of the whole text are trimmed; the indent of the second line stays. The
  // finishing detail trims each line and joins them with a middle dot.
  EXPECT_EQ(s.credits, "Camera\n  Ana");
  EXPECT_EQ(s.finishing->at(3).detail, "Credits written: Camera \u00B7 Ana");
  EXPECT_EQ(decodeText<DirectingState>(payload("state")), s);
}

TEST_F(DirectingStateStoreTest, LicenseDocumentsAreCopiedUnderFreeNames) {
  // The length, 4 + 1 + 6 = 11, has to be given, since a string made from the literal alone would
  // end at the zero byte.
  const std::string song = writeFile("song.pdf", std::string("%PDF\0binary", 11));
  const std::string plain = writeFile("LICENSE", "text");
  // The same document three times gives "song.pdf", "song 2.pdf" and "song 3.pdf": the number goes
  // before the extension, or at the end of a name without one.
  for (int i = 0; i < 3; ++i) store->directing().addLicense(song);
  LicenseFile second = store->directing().addLicense(plain);
  LicenseFile third = store->directing().addLicense(plain);
  EXPECT_EQ(second.path, "Licenses/LICENSE");
  EXPECT_EQ(third.path, "Licenses/LICENSE 2");
  DirectingState s = store->directing().directingState();
  ASSERT_EQ(s.licenses->size(), 5u);
  EXPECT_EQ(s.licenses->at(1).path, "Licenses/song 2.pdf");
  EXPECT_EQ(s.licenses->at(2).path, "Licenses/song 3.pdf");
  EXPECT_EQ(s.licenses->at(2).original, "song.pdf");
  std::ifstream in(folder() + "/Licenses/song 3.pdf", std::ios::binary);
  // Comparing all 11 bytes shows the copy doesn't stop at the zero.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("%PDF\0binary", 11));
  EXPECT_NE(s.finishing->at(4).detail.find("License on file: song 3.pdf."), std::string::npos);

  const int64_t mark = lastEventID();
  const std::string before = payload("state");
  // A source that can't be read changes neither the state nor the event log.
  EXPECT_EQ(failure([&] { store->directing().addLicense(temp / "nothing.pdf"); }).code(), "file_error");
  EXPECT_EQ(payload("state"), before);
  EXPECT_TRUE(eventsSince(mark).empty());

  // A state that doesn't decode: the copy is taken back.
  store->database().write([](Database& db) { db.execute("UPDATE directing SET payload = '{}' WHERE key = 'state'"); });
  EXPECT_THROW(store->directing().addLicense(song), KorvessanError);
  // Three songs are there already, so "song 4.pdf" is the name the failed copy would have had.
  EXPECT_FALSE(std::filesystem::exists(folder() + "/Licenses/song 4.pdf"));
}

TEST_F(DirectingStateStoreTest, SceneLocks) {
  DailiesScene s = store->dailies().addScene("Kitchen");
  const int64_t mark = lastEventID();
  store->directing().lockScene(s.id, true);
  DailiesScene locked = store->dailies().dailies().scenes[0];
  EXPECT_TRUE(locked.locked);
  EXPECT_TRUE(locked.lockedAt.has_value());
  // False, not unset: it marks a lock the director made, which unlocking the picture later leaves
  // in place.
  EXPECT_EQ(locked.lockedWithPicture, false);
  store->directing().lockScene(s.id, false);
  DailiesScene open = store->dailies().dailies().scenes[0];
  EXPECT_FALSE(open.locked);
  EXPECT_FALSE(open.lockedAt || open.lockedWithPicture);
  EXPECT_EQ(eventsSince(mark),
            (std::vector<std::string>{"lock.updated: Locked a scene", "lock.updated: Unlocked a scene"}));
  EXPECT_EQ(failure([&] { store->directing().lockScene("scene-x", true); }).code(), "scene_not_found");
  // The two events are the lock and the unlock; the refused call added none.
  EXPECT_EQ(lastEventID(), mark + 2);
}

TEST_F(DirectingStateStoreTest, PictureLockWaitsForOpenNotes) {
  // None of these four holds up the lock: a draft, a dropped note, an accepted one, and an outside
  // note that nobody has accepted yet.
  putNote("n-draft", [](ReviewComment& n) { n.noteState = NoteState::draft; });
  putNote("n-dropped", [](ReviewComment& n) { n.noteState = NoteState::dropped; });
  putNote("n-accepted", [](ReviewComment& n) { n.status = "accepted"; });
  putNote("n-inbox", [](ReviewComment& n) { n.authorRole = "outside"; });
  const int64_t mark = lastEventID();
  store->directing().lockPicture(std::string("cut-1"), true);
  EXPECT_EQ(eventsSince(mark), std::vector<std::string>{"directing.updated: Locked picture"});  // no scenes
  DirectingState s = store->directing().directingState();
  EXPECT_TRUE(s.pictureLocked);
  EXPECT_EQ(s.pictureLockedCutID, "cut-1");
  // Locking fills in the finishing list when the film has none.
  EXPECT_EQ(s.finishing, FinishingItem::defaults());
  store->directing().lockPicture(std::nullopt, false);

  // Each of these shapes must stop the lock by itself. The outside note differs from the harmless
  // one above only in having been accepted.
  for (auto shape : std::vector<std::function<void(ReviewComment&)>>{
           [](ReviewComment&) {},                             // written
           [](ReviewComment& n) { n.status = "addressed"; },  // waiting for the director
           [](ReviewComment& n) {
             n.authorRole = "outside";
             n.outsideState = "accepted";
           }}) {
    // The id is used again in each round. Without the delete, the note of an earlier round would
    // still be there and could be what stops the lock.
    store->database().write([](Database& db) { db.execute("DELETE FROM comments WHERE id = 'n-open'"); });
    putNote("n-open", shape);
    // With an unlocked scene present, a lock that went halfway would show up in the dailies row.
    store->dailies().addScene("Scene");
    const int64_t before = lastEventID();
    const std::string dailies = payload("dailies"), state = payload("state");
    KorvessanError e = failure([&] { store->directing().lockPicture(std::nullopt, true); });
    EXPECT_EQ(e.code(), "notes_open");
    EXPECT_EQ(e.message(), "Accept or drop every open note before locking picture.");
    EXPECT_EQ(lastEventID(), before);
    EXPECT_EQ(payload("dailies"), dailies);
    EXPECT_EQ(payload("state"), state);
  }
}

TEST_F(DirectingStateStoreTest, PictureLockTakesTheScenesWithIt) {
  std::vector<DailiesScene> scenes;
  for (int i = 0; i < 5; ++i) scenes.push_back(store->dailies().addScene("S" + std::to_string(i)));
  // Scenes 1 and 3 are locked by the director first, so the picture lock finds both kinds.
  store->directing().lockScene(scenes[1].id, true);
  store->directing().lockScene(scenes[3].id, true);
  const double directorsTime = *store->dailies().dailies().scenes[1].lockedAt;
  const int64_t mark = lastEventID();
  store->directing().lockPicture(std::nullopt, true);
  // The scenes' event comes before the picture's when locking and after it when unlocking.
  EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"lock.updated: Locked every scene with the picture",
                                                         "directing.updated: Locked picture"}));
  Dailies d = store->dailies().dailies();
  for (int i : {0, 2, 4}) EXPECT_EQ(d.scenes[i].lockedWithPicture, true);
  // The scenes that lock with the picture share one time, while scene 1 keeps the director's.
  EXPECT_EQ(d.scenes[0].lockedAt, d.scenes[4].lockedAt);
  EXPECT_EQ(d.scenes[1].lockedWithPicture, false);
  EXPECT_EQ(d.scenes[1].lockedAt, directorsTime);

  // A scene stored before the flag was kept goes with the picture when it
  // locked within ten seconds of a picture lock.
  // The time as stored, to the last bit: the shell prints only 15 digits.
  const double lockTime = store->database().read([](Database& db) {
    return db.fetchValue("SELECT created_at FROM events WHERE summary = 'Locked picture'")->real();
  });
  // With the flag gone, only the times can tell. Scene 2, 9.5 s after the picture lock, falls
  // within the ten seconds and opens; scene 4, 10.5 s before it, falls outside and stays locked.
  // Scene 0 still has its flag and opens, and 1 and 3 are the director's, which gives the list
  // expected below.
  store->database().write([&](Database& db) {
    Dailies v = *DirectingValues::value<Dailies>(db, "dailies");
    v.scenes[2].lockedWithPicture.reset();
    v.scenes[2].lockedAt = lockTime + 9.5;
    v.scenes[4].lockedWithPicture.reset();
    v.scenes[4].lockedAt = lockTime - 10.5;
    DirectingValues::setValue(db, "dailies", v);
  });
  const int64_t unlockMark = lastEventID();
  // A cut passed while unlocking isn't kept: the state ends with no cut id.
  store->directing().lockPicture(std::string("ignored"), false);
  EXPECT_EQ(eventsSince(unlockMark),
            (std::vector<std::string>{"directing.updated: Unlocked picture",
                                      "lock.updated: Unlocked the scenes that locked with the picture"}));
  d = store->dailies().dailies();
  std::vector<bool> locked;
  for (const DailiesScene& s : d.scenes) locked.push_back(s.locked);
  EXPECT_EQ(locked, (std::vector<bool>{false, true, false, true, true}));
  DirectingState s = store->directing().directingState();
  EXPECT_FALSE(s.pictureLocked || s.pictureLockedAt || s.pictureLockedCutID);
  // The finishing list that came with the lock outlives it.
  EXPECT_TRUE(s.finishing.has_value());
}

}  // namespace
