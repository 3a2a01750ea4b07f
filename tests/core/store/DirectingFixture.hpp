#pragma once

// A 20-second cut of one take with words, and checks made with the real
// sqlite3 shell: which events an operation appended, and that a refused
// operation left the directing rows and the event log byte for byte as they were.

#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "support/TestTimes.hpp"

#include <string>

namespace korvessan::testing {

class DirectingFixture : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/v/A001.mov";
    take.duration = sec(60);
    take.video = {VideoStream(1, 1920, 1080, 30)};
    take.audio = {AudioStream(7, 0, "Main", 2, 48000, std::nullopt, {})};
    store->update(0, "setup", "setup", "Cut", [&](Project& p) {
      p.assets = {take};
      p.sequences[0].clips = {
          Clip("clip-1", take.id, "A001", ClipKind::video, 0, sec(0), MediaRange(sec(10), sec(10)), 1),
          Clip("clip-2", take.id, "A001", ClipKind::video, 0, sec(10), MediaRange(sec(40), sec(10)), 1)};
    });
    std::vector<TranscriptWord> words;
    for (int i = 0; i < 60; ++i)
      words.push_back({"w" + std::to_string(i), "word" + std::to_string(i), MediaRange(sec(i), sec(0.5))});
    store->cuts().saveTranscript(SourceTranscript(take.id, 7, "en", "test", words));
  }

  // A note by the director on revision 1.
  ReviewComment note(const std::string& text = "Tighter", std::optional<NoteFields> extra = NoteFields{},
                     std::optional<MediaRange> range = std::nullopt) {
    return store->notes().addComment(text, "Director", std::nullopt, 1, std::nullopt, range, std::nullopt, std::nullopt,
                                     extra);
  }
  // Moves the film on by one revision without touching the directing rows.
  void commitSomething() {
    int64_t at = store->revision();
    store->update(at, "move-" + std::to_string(at), "r", "Moved on", [](Project& p) { p.name += "."; });
  }
  // Rewrites a stored note as a test set-up step (no event).
  template <class F>
  void rewriteNote(const std::string& id, F&& change) {
    store->database().write([&](Database& db) {
      auto note = decodeText<ReviewComment>(db.fetchValue("SELECT payload FROM comments WHERE id = ?", {id})->bytes());
      change(note);
      db.execute("UPDATE comments SET payload = ? WHERE id = ?", {Blob{encodeText(note)}, id});
    });
  }

  std::string cli(const std::string& sql) { return sqliteShell(databasePath(), sql); }
  int64_t lastEvent() { return std::stoll(cli("SELECT COALESCE(MAX(id), 0) FROM events;")); }
  // "kind|revision|summary" lines of the events after `since`, as the shell prints them.
  std::string eventsSince(int64_t since) {
    return cli("SELECT kind, revision, summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
  // A stored payload as the shell shows it.
  JSONValue payload(const std::string& table, const std::string& id) {
    return json::parse(cli("SELECT CAST(payload AS TEXT) FROM " + table + " WHERE id = " + quotedSQL(id) + ";"));
  }
  std::string everything() {
    return cli(
        "SELECT * FROM events; SELECT id, hex(payload), cursor FROM comments ORDER BY id;"
        "SELECT id, hex(payload), created_at FROM turnovers ORDER BY id; SELECT id, hex(payload) FROM questions "
        "ORDER BY id; SELECT id, hex(payload) FROM cuts ORDER BY id; SELECT revision FROM state;");
  }

  // Runs `op` and checks that it appended exactly these events.
  template <class F>
  void expectEvents(F&& op, const std::string& lines) {
    int64_t since = lastEvent();
    op();
    EXPECT_EQ(eventsSince(since), lines);
  }
  // Runs `op`, which must be refused with this code and message, and checks
  // that nothing was stored.
  template <class F>
  void expectRefusal(F&& op, const std::string& code, const std::string& message) {
    std::string before = everything();
    KorvessanError e = failure(op);
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
    EXPECT_FALSE(e.index);
    EXPECT_EQ(everything(), before);
  }

  static std::string quotedSQL(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }
};

}  // namespace korvessan::testing
