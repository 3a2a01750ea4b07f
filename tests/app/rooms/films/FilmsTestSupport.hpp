/*
 * Builds real films on disk for the films tests through a chain of calls, since the building
 * methods each return the maker itself. Edits go through the store's update at the revision it has
 * just read, while cuts, notes and questions are inserted as rows directly, which lets a test
 * choose their ids, states or times. Order matters: footage comes before the layout, the layout
 * before a cut of it, and registering before closing. Closing gives up the store but keeps the
 * path, so a test can then let the application open the same film.
 */
#pragma once

// Films made in a temp folder with the real store, in the states the films
// screen reads: kept cuts, notes, turnovers, questions, locks, dailies and a
// brief. Rows the store's own operations can't place at will (a note's state,
// a cut's time) are written as the store writes them.

#include "app/AppTestSupport.hpp"
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/store/TurnoverStore.hpp"

#include <filesystem>
#include <string>

namespace korvessan::testing {

// Owns the open store of one film from construction until close(). After close() only path() may
// be called, because the other methods use the store without checking for it.
class FilmMaker {
public:
  FilmMaker(const std::filesystem::path& at, const std::string& name)
      : path_(at.string()), store_(ProjectStore::create(at, name)) {}

  const std::string& path() const { return path_; }
  ProjectStore& store() { return *store_; }
  void close() { store_.reset(); }

  // Takes of `seconds` each; a thumbnail path when given.
  FilmMaker& assets(int count, std::optional<std::string> thumbnail = std::nullopt, double seconds = 10) {
    // The current revision is both the base of the edit and part of its key, so a second call gets
    // a key of its own.
    int64_t at = store_->revision();
    store_->update(at, "assets-" + std::to_string(at), "a", "Assets", [&](Project& p) {
      for (int i = 0; i < count; ++i) {
        MediaAsset take;
        // Numbering goes on from the assets already there: assets(2) and then assets(1) make
        // asset-1, asset-2 and asset-3.
        take.id = "asset-" + std::to_string(p.assets.size() + 1);
        take.name = take.id + ".mov";
        take.path = "/footage/" + take.name;
        take.duration = MediaTime::fromSeconds(seconds);
        take.video = {VideoStream(1, 1920, 1080, 25)};
        take.thumbnailPath = thumbnail;
        p.assets.push_back(take);
      }
    });
    return *this;
  }
  // The first sequence laid out as one clip per asset, end to end.
  FilmMaker& layOut() {
    // Meant for one call, after assets(): the clips take their ids from the assets and start from
    // 0 again each time.
    int64_t at = store_->revision();
    store_->update(at, "layout-" + std::to_string(at), "l", "Laid out", [&](Project& p) {
      double start = 0;
      for (const MediaAsset& a : p.assets) {
        double length = a.duration.seconds();
        p.sequences[0].clips.push_back(Clip("clip-" + a.id, a.id, a.name, ClipKind::video, 0,
                                            MediaTime::fromSeconds(start),
                                            MediaRange(MediaTime::fromSeconds(0), MediaTime::fromSeconds(length)), 1));
        // Each clip starts where the last one ended, so three takes of 10 seconds start at 0, 10
        // and 20.
        start += length;
      }
    });
    return *this;
  }
  // A kept cut of the first sequence at the current revision, made at `createdAt`.
  FilmMaker& cut(const std::string& id, const std::string& name, double createdAt) {
    Project p = store_->read();
    // The cut records the edit revision read here, so edits made later in the chain leave it
    // pointing at the older state.
    ReviewCut cut(id, name, p.editRevision, p.sequences[0].id, createdAt);
    store_->database().write([&](Database& db) {
      db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {id, Blob{encodeText(cut)}});
    });
    return *this;
  }
  // A note in a state; with `answeredOn` an unreviewed answer on that cut.
  FilmMaker& note(const std::string& id, std::optional<NoteState> state,
                  std::optional<std::string> answeredOn = std::nullopt) {
    ReviewComment n(id, std::nullopt, 0, "", "cut", std::nullopt, std::nullopt, std::nullopt, "Tighter", "Director",
                    "open", {}, {}, {}, 1, 1);
    n.noteState = state;
    if (answeredOn)
      n.answers = std::vector<NoteAnswer>{
          NoteAnswer(*answeredOn, 1, "Done", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2)};
    store_->database().write([&](Database& db) {
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, 1)", {id, Blob{encodeText(n)}});
    });
    return *this;
  }
  // The first `done` of the `notes` are marked done and the rest working: 5 and 2 give note-t0 and
  // note-t1 done, note-t2 to note-t4 still working. The note ids start over in each turnover.
  FilmMaker& turnover(const std::string& kind, TurnoverState state, int notes, int done,
                      std::optional<double> percent = std::nullopt, bool readBackApproved = false,
                      double createdAt = 10) {
    Turnover t;
    t.id = "turnover-" + std::to_string(++turnovers_);
    t.number = turnovers_;
    t.kind = kind;
    t.state = state;
    t.readBackApproved = readBackApproved;
    t.percent = percent;
    t.createdAt = t.updatedAt = createdAt;
    for (int i = 0; i < notes; ++i) {
      t.noteIDs.push_back("note-t" + std::to_string(i));
      t.progress[t.noteIDs.back()] = i < done ? NoteProgress::done : NoteProgress::working;
    }
    store_->database().write([&](Database& db) { TurnoverStore::saveTurnover(db, t, "Turned over", 0); });
    return *this;
  }
  FilmMaker& question(bool answered) {
    EditorQuestion q;
    q.id = "question-" + std::to_string(++questions_);
    q.kind = "question";
    q.text = "Which take?";
    // The running number doubles as the time, so questions made later also sort later.
    q.createdAt = questions_;
    if (answered) q.answer = QuestionAnswer{std::nullopt, std::string("The first"), 2};
    store_->database().write([&](Database& db) {
      db.execute("INSERT INTO questions (id, payload, created_at) VALUES (?, ?, ?)",
                 {q.id, Blob{encodeText(q)}, q.createdAt});
    });
    return *this;
  }
  FilmMaker& lockPicture(std::optional<std::vector<FinishingItem>> finishing = std::nullopt) {
    store_->directing().updateDirectingState("Locked", [&](DirectingState& s) {
      s.pictureLocked = true;
      // Replaces the list whole: a call without items clears what an earlier call set.
      s.finishing = finishing;
    });
    return *this;
  }
  FilmMaker& brief(const std::string& logline, const std::string& feeling) {
    Brief b;
    b.logline = logline;
    b.feeling = feeling;
    store_->brief().saveBrief(b, std::filesystem::path(path_) / "no-styles");
    return *this;
  }
  FilmMaker& circle(const std::string& assetID) {
    store_->dailies().setCircle(assetID, true);
    return *this;
  }
  // Registers the film in the library (the test's KORVESSAN_LIBRARY_PATH).
  FilmMaker& registered() {
    // Needs the open store, so it comes before close() in a chain.
    ProjectLibrary().registerStore(*store_);
    return *this;
  }

private:
  std::string path_;
  std::unique_ptr<ProjectStore> store_;
  int turnovers_ = 0;
  int questions_ = 0;
};

// A library entry made by hand, without the library. The path serves as the id, and the entry
// counts as available only when a manifest.json exists there.
inline ProjectEntry entryFor(const std::string& path, const std::string& name = "Film", double lastOpened = 0) {
  ProjectEntry e;
  e.id = e.path = path;
  e.name = name;
  e.lastOpened = lastOpened;
  e.available = std::filesystem::exists(std::filesystem::path(path) / "manifest.json");
  return e;
}

}  // namespace korvessan::testing
