#include "core/edit/EditBatch.hpp"
#include "core/store/DocumentMemo.hpp"
#include "core/store/StoreSupport.hpp"

#include "StoreTestSupport.hpp"
#include "core/store/EditStore.hpp"

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

Project film() {
  Project p("Film");
  MediaAsset take;
  take.id = "take-1";
  take.name = "Take 1";
  take.path = "/v/take-1.mov";
  take.duration = sec(600);
  p.assets = {take};
  for (int i = 0; i < 6; ++i)
    p.sequences[0].clips.push_back(Clip("clip-" + std::to_string(i), "take-1", "Take 1", ClipKind::video, 0,
                                        sec(2.0 * i), MediaRange(sec(i), sec(2)), 1));
  Sequence second = p.sequences[0];
  second.id = "sequence-2";
  p.sequences.push_back(second);
  return p;
}

std::string whole(const Project& p) {
  return store::payload(p).bytes;
}

// Each change is encoded by the memo after the one before it, as commits follow each other.
TEST(DocumentMemo, WritesTheBytesOfAWholeEncodingThroughAnyChange) {
  struct Step {
    const char* what;
    std::function<void(Project&)> change;
  };
  std::vector<Step> steps = {
      {"nothing", [](Project&) {}},
      {"one clip renamed", [](Project& p) { p.sequences[0].clips[3].name = "Renamed"; }},
      {"a clip in front",
       [](Project& p) {
         auto& clips = p.sequences[0].clips;
         clips.insert(clips.begin(),
                      Clip("clip-new", "take-1", "New", ClipKind::video, 1, sec(0), MediaRange(sec(0), sec(1)), 1));
       }},
      {"a clip gone", [](Project& p) { p.sequences[1].clips.erase(p.sequences[1].clips.begin() + 2); }},
      {"clips reversed", [](Project& p) { std::reverse(p.sequences[0].clips.begin(), p.sequences[0].clips.end()); }},
      {"a clip grows an effect",
       [](Project& p) {
         p.sequences[0].clips[1].effects = std::vector<ClipEffect>{ClipEffect("fx-1", "blur", {{"radius", 4.0}})};
       }},
      {"sequences swapped", [](Project& p) { std::swap(p.sequences[0], p.sequences[1]); }},
      {"a sequence added",
       [](Project& p) {
         Sequence s = p.sequences[0];
         s.id = "sequence-3";
         s.clips.resize(1);
         p.sequences.push_back(s);
       }},
      {"clips of two sequences with the same ids", [](Project& p) { p.sequences[2].clips = p.sequences[1].clips; }},
      {"a sequence gone", [](Project& p) { p.sequences.erase(p.sequences.begin()); }},
      {"no sequence at all", [](Project& p) { p.sequences.clear(); }},
      {"an asset and a sequence back",
       [](Project& p) {
         p.assets.push_back(p.assets[0]);
         p.assets.back().id = "take-2";
         p.sequences = film().sequences;
       }},
  };
  DocumentMemo memo;
  Project p = film();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(p);
    p.editRevision += 1;
    const Project asGiven = p;
    std::string bytes = memo.encode(p);
    EXPECT_EQ(bytes, whole(p));
    EXPECT_EQ(p, asGiven);               // the document is left as it was
    EXPECT_FALSE(memo.document(bytes));  // until the bytes are handed back
    memo.keep(bytes);
    std::optional<Project> remembered = memo.document(bytes);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(*remembered, p);
    EXPECT_EQ(*remembered, store::decodePayload<Project>(bytes));
  }
}

TEST(DocumentMemo, TrustsOnlyTheBytesItWrote) {
  DocumentMemo memo;
  Project p = film();
  std::string bytes = memo.encode(p);
  memo.keep(bytes);
  std::string other = bytes;
  other.replace(other.find("Take 1"), 6, "Take 9");
  EXPECT_FALSE(memo.document(other));
  EXPECT_FALSE(memo.document(bytes + " "));
  EXPECT_TRUE(memo.document(bytes));

  // A number that isn't finite fails as a whole encoding fails, and leaves nothing remembered.
  p.sequences[1].clips[4].gainDB = std::nan("");
  auto e = failure([&] { memo.encode(p); });
  EXPECT_EQ(e.code(), "invalid_number");
  EXPECT_FALSE(memo.document(bytes));
  p.sequences[1].clips[4].gainDB.reset();
  p.createdAt = INFINITY;
  EXPECT_EQ(failure([&] { memo.encode(p); }).code(), "invalid_number");

  // Text that isn't UTF-8 is written as the encoder writes it, and reads back
  // otherwise: such a document isn't remembered.
  p.createdAt = 1;
  p.sequences[0].clips[0].name = "Take \xFF";
  bytes = memo.encode(p);
  EXPECT_EQ(bytes, whole(p));
  memo.keep(bytes);
  EXPECT_FALSE(memo.document(bytes));
}

// The store's commits see every change made by anyone else, however made.
TEST(DocumentMemo, CommitsSeeOtherWritersAndUndoneWrites) {
  TempFolder temp;
  auto store = ProjectStore::create(temp / "F.korvessan", "F");
  auto rename = [](const std::string& name) { return [name](Project& p) { p.name = name; }; };
  store->update(0, "a1", "a1", "Renamed", rename("One"));

  // Another connection commits.
  ProjectStore other(temp / "F.korvessan");
  other.update(1, "b1", "b1", "Renamed", [](Project& p) { p.sequences[0].name = "Theirs"; });
  Project p = store->update(2, "a2", "a2", "Renamed", rename("Two"));
  EXPECT_EQ(p.sequences[0].name, "Theirs");

  // The state row rewritten on this very connection, its revision kept.
  store->database().write([](Database& db) {
    db.execute("UPDATE state SET payload = json_set(payload, '$.sequences[0].name', 'Rewritten') WHERE id = 1");
  });
  p = store->update(3, "a3", "a3", "Renamed", rename("Three"));
  EXPECT_EQ(p.sequences[0].name, "Rewritten");

  // A commit that fails after encoding its document: a revision row in its way.
  store->database().write([](Database& db) {
    db.execute("INSERT INTO revisions (revision, payload, summary, created_at) VALUES (5, '{}', 'In the way', 0)");
  });
  EXPECT_THROW(store->update(4, "a4", "a4", "Renamed", rename("Undone")), KorvessanError);
  store->database().write([](Database& db) { db.execute("DELETE FROM revisions WHERE revision = 5"); });
  p = store->update(4, "a5", "a5", "Renamed", [](Project& q) { q.sequences[0].clips.clear(); });
  EXPECT_EQ(p.name, "Three");

  // A commit whose whole work is done, in a transaction that then rolls back:
  // nothing else has written since, yet the film is as it was before it.
  EXPECT_THROW(store->database().write([&](Database& db) {
    ProjectStore::commit(db, 5, "a7", "a7", "Renamed", rename("Rolled back"), &store->memo());
    throw KorvessanError("stopped", "Stopped after the commit's work.");
  }),
               KorvessanError);
  p = store->update(5, "a8", "a8", "Renamed", [](Project&) {});
  EXPECT_EQ(p.name, "Three");
  EXPECT_EQ(p.editRevision, 6);

  // The edit transaction shares the memo: it sees another connection's commit,
  // and what it writes reads back as it was written.
  other.update(6, "b2", "b2", "Renamed", rename("Theirs again"));
  EditBatch batch;
  batch.baseEditRevision = 7;
  batch.idempotencyKey = "e1";
  batch.summary = "Renamed the cut";
  batch.operations = {EditOperation::read(json::parse(R"({"op": "rename", "text": "Cut B"})"))};
  EXPECT_TRUE(store->edits().edit(batch, false).committed);
  p = store->update(8, "a6", "a6", "Renamed", rename("Four"));
  EXPECT_EQ(p.sequences[0].name, "Cut B");
  EXPECT_EQ(store->read(7).name, "Theirs again");
  EXPECT_EQ(store->read(), p);
}

}  // namespace
