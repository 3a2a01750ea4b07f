/*
 * Exercises `store->cuts()` on a stored film: review cuts tied to a sequence and revision,
 * transcripts whose words are checked before they are kept, and a retiming that succeeds only
 * while the stored words are still the ones it started from. Set-up leaves the film at revision 1,
 * with one asset that has sound and one that has none. Rows the operations would refuse or could
 * not produce are written straight to the tables. Refused saves are checked by code and message,
 * refused retimings by a false return, and event counts show that neither was recorded.
 */
#include "core/store/CutStore.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Ticks run at 600 a second, so `at(600)` is one second and `at(6000)` is ten.
MediaTime at(int64_t ticks) {
  return MediaTime(ticks, 600);
}

TranscriptWord word(const std::string& id, int64_t start, int64_t length, std::string text = "w") {
  return TranscriptWord{id, std::move(text), MediaRange(at(start), at(length))};
}

class CutsTranscriptsTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/v/A001.mov";
    take.duration = at(6000);  // 10 s
    // The first number, 2, is the track that transcripts refer to: `transcript` uses it by
    // default, and track 3 of this asset is refused below.
    take.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
    MediaAsset silent = take;
    silent.id = "asset-2";
    silent.path = "/v/B.mov";
    silent.audio.clear();
    // The update starts from revision 0 and leaves the film at 1, the revision a cut gets when
    // none is given.
    store->update(0, "k", "r", "Add", [&](Project& p) { p.assets = {take, silent}; });
  }
  SourceTranscript transcript(std::vector<TranscriptWord> words, std::string asset = "asset-1", int32_t track = 2) {
    return SourceTranscript(asset, track, "en", "test", std::move(words));
  }
  // Counts one kind of event only, so the film's own "Add" event doesn't enter the sums.
  int64_t transcriptEvents() {
    return store->database().read([](Database& db) {
      return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'transcript.updated'")->integer();
    });
  }
};

TEST_F(CutsTranscriptsTest, CutsAreKeptAtARevisionAndListedNewestFirst) {
  ReviewCut first = store->cuts().createCut("First", std::nullopt, std::nullopt);
  // Searching at position 0 alone makes this a test of the prefix; the rest of the id is free.
  EXPECT_EQ(first.id.rfind("cut-", 0), 0u);
  EXPECT_EQ(first.editRevision, 1);
  EXPECT_EQ(first.sequenceID, store->read().sequences[0].id);
  // A cut may name an older revision: the film stands at 1 here, and the cut keeps 0.
  ReviewCut old = store->cuts().createCut("Old", store->read().sequences[0].id, 0);
  EXPECT_EQ(old.editRevision, 0);
  store->database().write([&](Database& db) {
    // A third cut with the same time as the first keeps row order.
    ReviewCut same = first;
    same.id = "cut-same";
    db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {same.id, Blob{encodeText(same)}});
  });
  std::vector<std::string> ids;
  for (auto& c : store->cuts().cuts()) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{old.id, first.id, "cut-same"}));
  auto events = store->events(0);
  // The events before index 2 come from set-up. The event for "Old" carries the revision of the
  // cut, 0, not that of the film.
  EXPECT_EQ(events[2].kind, "cut.created");
  EXPECT_EQ(events[2].summary, "First");
  EXPECT_EQ(events[3].revision, 0);

  auto e = failure([&] { store->cuts().createCut("X", std::nullopt, 9); });
  EXPECT_EQ(e.code(), "revision_not_found");
  EXPECT_EQ(e.message(), "Review revision not found.");
  e = failure([&] { store->cuts().createCut("X", std::string("sequence-none"), std::nullopt); });
  EXPECT_EQ(e.code(), "sequence_not_found");
  EXPECT_EQ(e.message(), "Sequence not found.");
  // First, Old and the row inserted by hand: the two refused calls left nothing behind.
  EXPECT_EQ(count("cuts"), 3);

  // A payload without its fields fails the whole listing; the bad row isn't skipped.
  store->database().write([](Database& db) { db.execute("UPDATE cuts SET payload = '{}' WHERE id = 'cut-same'"); });
  EXPECT_EQ(failure([&] { store->cuts().cuts(); }).code(), "invalid_arguments");
}

TEST_F(CutsTranscriptsTest, TranscriptWordsAreChecked) {
  const std::string invalid = "Transcript words need unique IDs and valid source times inside the recording.";
  struct Case {
    const char* what;
    std::vector<TranscriptWord> words;
    std::string message;  // empty: stored
  };
  // Each turn adds an "e" and a combining accent: one visible character, two code points, three
  // bytes. The text is 3,000 bytes long and still passes, so the limit of 1,000 counts characters
  // as a reader sees them.
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "e\xCC\x81";
  // The limits are tried from both sides. 5400 + 600 ticks ends exactly at the duration of 6000
  // and is stored; 9 s plus 600001/600000 s ends 1/600000 s too late and is refused, which a
  // comparison rounded to 600 ticks a second would miss. Words at 0 to 600 and 600 to 1200 touch
  // and pass; a start at 599 overlaps by one tick.
  std::vector<Case> cases = {
      {"no words", {}, ""},
      {"touching, out of order", {word("b", 600, 600), word("a", 0, 600)}, ""},
      {"ends at the duration", {word("a", 5400, 600)}, ""},
      {"1,000 characters", {word("a", 0, 60, thousand)}, ""},
      {"1,001 characters", {word("a", 0, 60, thousand + "x")}, invalid},
      {"one tick past the duration",
       {TranscriptWord{"a", "w", MediaRange(at(5400), MediaTime(600001, 600000))}},
       invalid},
      {"repeated id", {word("a", 0, 60), word("a", 100, 60)}, invalid},
      {"empty text", {word("a", 0, 60, "")}, invalid},
      {"zero length", {word("a", 0, 0)}, invalid},
      {"negative start", {word("a", -1, 60)}, invalid},
      {"bad timescale", {TranscriptWord{"a", "w", MediaRange(MediaTime(0, 0), at(60))}}, invalid},
      {"overlap", {word("a", 0, 600), word("b", 599, 60)}, "Word timestamps must not overlap."},
  };
  int64_t stored = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.message.empty()) {
      store->cuts().saveTranscript(transcript(c.words));
      ++stored;
      auto list = store->cuts().transcripts();
      // The cases share one asset and track, so each save replaces the row before it and the list
      // stays at one.
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].words, c.words);  // kept in the order given
      EXPECT_TRUE(list[0].selectedAt);
    } else {
      auto e = failure([&] { store->cuts().saveTranscript(transcript(c.words)); });
      EXPECT_EQ(e.code(), "invalid_transcript");
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // One event for each stored case, replacements included, and none for the refused ones.
  EXPECT_EQ(transcriptEvents(), stored);
  EXPECT_EQ(count("transcripts"), 1);
  EXPECT_EQ(store->events(0).back().summary, "Transcribed A001.mov");
  // Saving a transcript leaves the film at revision 1.
  EXPECT_EQ(store->events(0).back().revision, 1);

  auto e = failure([&] { store->cuts().saveTranscript(transcript({}, "asset-9")); });
  EXPECT_EQ(e.code(), "asset_not_found");
  EXPECT_EQ(e.message(), "Asset asset-9 not found.");
  // The first pair names a track its asset lacks, the second an asset without any audio.
  for (auto [asset, track] : std::vector<std::pair<const char*, int32_t>>{{"asset-1", 3}, {"asset-2", 2}}) {
    // The names are captured with initialisers because a lambda can't capture structured bindings
    // directly before C++20.
    e = failure([&, asset = asset, track = track] { store->cuts().saveTranscript(transcript({}, asset, track)); });
    EXPECT_EQ(e.code(), "audio_track_not_found");
    EXPECT_EQ(e.message(), "Transcript must refer to a real source audio track.");
  }
}

TEST_F(CutsTranscriptsTest, TranscriptsAreOrderedByAssetThenTrack) {
  store->database().write([&](Database& db) {
    // These assets aren't in the film, so `saveTranscript` would refuse them. The rows go in out
    // of order, and "\xC3\xA9" (é) must come after "b", as it does when bytes are compared.
    for (auto [asset, track] :
         std::vector<std::pair<const char*, int32_t>>{{"b", 1}, {"a", 7}, {"\xC3\xA9", 0}, {"a", 2}}) {
      auto t = transcript({}, asset, track);
      db.execute("INSERT INTO transcripts (id, payload) VALUES (?, ?)",
                 {std::string(asset) + ":" + std::to_string(track), Blob{encodeText(t)}});
    }
  });
  std::vector<std::string> order;
  for (auto& t : store->cuts().transcripts()) order.push_back(t.assetID + ":" + std::to_string(t.audioTrackID));
  EXPECT_EQ(order, (std::vector<std::string>{"a:2", "a:7", "b:1", "\xC3\xA9:0"}));
}

TEST_F(CutsTranscriptsTest, RetimingIsACompareAndSet) {
  std::vector<TranscriptWord> words = {word("a", 0, 60), word("b", 60, 60)};
  store->cuts().saveTranscript(transcript(words));
  // Kept to show that a retiming doesn't touch the time of selection.
  double selectedAt = *store->cuts().transcripts()[0].selectedAt;
  int64_t events = transcriptEvents();

  auto retimed = transcript({word("a", 6, 50), word("b", 60, 50)});
  retimed.edges = 1;
  struct Case {
    const char* what;
    SourceTranscript transcript;
    std::vector<TranscriptWord> from;
  };
  // A proposal that can't be applied returns false and doesn't throw. In the overlapping case "a"
  // runs from 6 to 66 while "b" starts at 60; in the stale case a single tick, 61 for 60, is
  // enough to refuse.
  for (auto& c :
       std::vector<Case>{{"ids in another order", transcript({word("b", 60, 50), word("a", 6, 50)}), words},
                         {"a word of no length", transcript({word("a", 6, 0), word("b", 60, 50)}), words},
                         {"overlapping", transcript({word("a", 6, 60), word("b", 60, 50)}), words},
                         {"stored words changed meanwhile", retimed, {word("a", 0, 61), word("b", 60, 60)}},
                         {"no such row", transcript({word("a", 6, 50), word("b", 60, 50)}, "asset-1", 5), words}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(store->cuts().retime(c.transcript, c.from));
  }
  EXPECT_EQ(transcriptEvents(), events);

  EXPECT_TRUE(store->cuts().retime(retimed, words));
  auto stored = store->cuts().transcripts()[0];
  EXPECT_EQ(stored.words, retimed.words);
  // `retimed` carries no `selectedAt` of its own, so the stored one has to be carried over, while
  // words and `edges` come from the new transcript.
  EXPECT_EQ(stored.selectedAt, selectedAt);
  EXPECT_EQ(stored.edges, 1);
  EXPECT_EQ(transcriptEvents(), events + 1);
  EXPECT_EQ(store->events(0).back().summary, "Word times checked against the sound");
  EXPECT_FALSE(store->cuts().retime(retimed, words));  // the words it started from are gone
}

}  // namespace
