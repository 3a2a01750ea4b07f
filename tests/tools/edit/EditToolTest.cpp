/*
 * Sends batches to korvessan_edit through the runtime and checks what is committed, replayed or
 * refused, and in which order the checks come. The film's revision is the measure throughout: a
 * committed batch raises it by one however many operations it holds, and a refused or validated
 * one leaves it alone. Later tests skip the tool and call the steps that complete an operation
 * before it runs: filling in audio settings, and turning bars of a song into seconds. Those work
 * on copies of the project and, where songs are heard, mostly on measurements installed by the
 * test.
 */
#include "EditFilm.hpp"

#include "core/edit/EditBatch.hpp"
#include "tools/edit/EditTool.hpp"

namespace korvessan::testing {
namespace {

using EditTool = EditFilm;

// An empty key is passed on as it is, so tests can see when it is refused.
JSONValue batch(int64_t base, JSONValue operations, const std::string& key) {
  return JSONValue{{"baseEditRevision", base}, {"operations", std::move(operations)}, {"idempotencyKey", key}};
}

// clip-A plays its take from 0 at 0 of the cut for 3 s, so at is the same second in both.
JSONValue splitA(double at) {
  return JSONValue{{"op", "split"}, {"clipID", "clip-A"}, {"at", at}};
}

// The order matters: each step relies on the revision and the recorded key that the first commit
// left behind.
TEST_F(EditTool, CommitsReplaysAndRefuses) {
  const int64_t base = store->revision();
  JSONValue sent =
      batch(base,
            JSONValue::array(
                {splitA(1.5), JSONValue{{"op", "trim"}, {"clipID", "clip-N"}, {"edge", "tail"}, {"frames", -6}}}),
            "key-1");
  JSONValue first = call("korvessan_edit", sent);
  EXPECT_EQ(first["committed"], true);
  // Two operations, one commit: the revision moves by one.
  EXPECT_EQ(first["editRevision"], base + 1);
  EXPECT_EQ(first["baseEditRevision"], base);
  EXPECT_EQ(first["summary"], "Edited the cut");
  EXPECT_EQ(first["operations"].size(), 2u);
  EXPECT_EQ(store->revision(), base + 1);

  // The same request again answers what was recorded, even though the film moved on.
  JSONValue again = call("korvessan_edit", sent);
  // The request's base is out of date by now, so a recorded key has to be looked up before the
  // base is checked; otherwise this would be refused as stale.
  EXPECT_EQ(again, first);
  EXPECT_EQ(store->revision(), base + 1);

  // The base is current here, so only the used key can be the reason.
  KorvessanError conflict = refusal("korvessan_edit", batch(base + 1, JSONValue::array({splitA(0.5)}), "key-1"));
  EXPECT_EQ(conflict.code(), "idempotency_conflict");
  EXPECT_EQ(conflict.message(), "This idempotency key was used with a different request.");

  // The reverse: an unused key with the old base.
  KorvessanError stale = refusal("korvessan_edit", batch(base, JSONValue::array({splitA(0.5)}), "key-2"));
  EXPECT_EQ(stale.code(), "stale_revision");
  EXPECT_EQ(stale.message(), fmt::format("This batch is based on revision {}; the cut is now at {}. Read "
                                         "korvessan_timeline again and replan.",
                                         base, base + 1));

  // A bad third operation: its index, and nothing changed.
  Project before = store->read();
  // The first two operations are valid on their own, and the split at 1e12 s lies far outside
  // clip-A.
  KorvessanError third =
      refusal("korvessan_edit",
              batch(base + 1,
                    JSONValue::array({splitA(0.5),
                                      JSONValue{{"op", "trim"}, {"clipID", "clip-N"}, {"edge", "tail"}, {"frames", -3}},
                                      JSONValue{{"op", "split"}, {"clipID", "clip-A"}, {"at", 1e12}}}),
                    "key-3"));
  EXPECT_EQ(third.code(), "bad_argument");
  // The index counts from zero, so the third operation is 2.
  EXPECT_EQ(third.index, 2);
  // Compares the whole project, so neither the split nor the trim before the bad operation may
  // leave a trace.
  EXPECT_EQ(store->read(), before);
}

// Each case breaks the request at one stage, and the refusal shows which stage is reached first.
// An index appears only when the refusal belongs to one operation.
TEST_F(EditTool, ArgumentsAreReadBeforeAnythingIsDone) {
  struct Case {
    JSONValue arguments;
    std::string code;
    std::string message;
    std::optional<int64_t> index;
  };
  const int64_t base = store->revision();
  const std::string badKey = "Provide an idempotency key of 1–256 characters.";
  // The last cases share a bad key but not a refusal. A stale base comes before the key, and so
  // does an argument that split doesn't take, with index 0. An operation of unknown name passes
  // that reading, so the key is refused first and no index is set. 257 characters is one too many.
  const std::vector<Case> cases = {
      {JSONValue{{"operations", JSONValue::array({splitA(1)})}}, "bad_argument",
       "baseEditRevision is the editRevision you read from korvessan_timeline."},
      {JSONValue{{"batch", {{"baseEditRevision", -1}, {"operations", JSONValue::array({splitA(1)})}}}}, "bad_argument",
       "baseEditRevision is the editRevision you read from korvessan_timeline."},
      {JSONValue{{"baseEditRevision", base}, {"operations", JSONValue::array()}}, "bad_argument",
       "operations lists the edit functions to run, in order."},
      {JSONValue{
           {"batch", {{"baseEditRevision", base}, {"operations", JSONValue::array({splitA(1)})}, {"notes", {1, "x"}}}}},
       "bad_argument", "notes lists note numbers, like [1, 4]."},
      // The key is the store's to refuse, at the commit: the operations are
      // parsed and the base is checked first.
      {batch(999, JSONValue::array({splitA(1)}), ""), "stale_revision",
       fmt::format("This batch is based on revision 999; the cut is now at {}. Read korvessan_timeline again and "
                   "replan.",
                   base)},
      {batch(base, JSONValue::array({JSONValue{{"op", "split"}, {"wobble", 1}}}), ""), "bad_argument",
       "split doesn't take wobble. korvessan_edit_catalog lists each operation's arguments.", 0},
      {batch(base, JSONValue::array({JSONValue{{"op", "wobble"}}}), ""), "bad_argument", badKey},
      {batch(base, JSONValue::array({splitA(1)}), ""), "bad_argument", badKey},
      {batch(base, JSONValue::array({splitA(1)}), std::string(257, 'k')), "bad_argument", badKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.arguments, false));
    KorvessanError e = refusal("korvessan_edit", c.arguments);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    // Cases that give no index leave it empty, which also demands that the error has none.
    EXPECT_EQ(e.index, c.index);
  }
  // Checked once after the loop: none of the requests may have committed.
  EXPECT_EQ(store->revision(), base);
}

// Covers the form that wraps everything in batch. Its base of base + 0.7 is cut down to base, and
// the outer base + 9 would be stale if it were used. notes as a bare 5 doesn't stop the request,
// although a list holding "x" is refused.
TEST_F(EditTool, OlderBatchFormAndValidateOnly) {
  const int64_t base = store->revision();
  // The batch's own base is used; a top-level validateOnly wins over the batch's.
  JSONValue older{{"batch",
                   {{"baseEditRevision", static_cast<double>(base) + 0.7},
                    {"operations", JSONValue::array({splitA(1)})},
                    {"idempotencyKey", "older"},
                    {"validateOnly", false},
                    {"notes", 5}}},
                  {"baseEditRevision", base + 9},
                  {"validateOnly", true}};
  JSONValue predicted = call("korvessan_edit", older);
  EXPECT_EQ(predicted["committed"], false);
  EXPECT_EQ(store->revision(), base);
  // Predictions are never recorded: the key is still free for a commit.
  older["validateOnly"] = false;
  // Same key as the prediction, now committing.
  EXPECT_EQ(call("korvessan_edit", older)["committed"], true);
  EXPECT_EQ(store->revision(), base + 1);
}

// The split asked for at 2.6 lands at 2.7, inside A's pause 2.6–3.0. That is 0.1 s, or 3 frames at
// 30 fps, and is not the middle, 2.8, that korvessan_cut_points would offer.
TEST_F(EditTool, SnappedSplitIsCommittedWithItsWarning) {
  const int64_t base = store->revision();
  JSONValue answer = call(
      "korvessan_edit",
      batch(base, JSONValue::array({JSONValue{{"op", "split"}, {"clipID", "clip-A"}, {"at", 2.6}, {"snap", "pause"}}}),
            "snapped"));
  EXPECT_EQ(answer["operations"][0]["warnings"],
            JSONValue::array({"Snapped the split to a pause in A at 2.70 s, 3 frames later than asked."}));
  bool splitThere = false;
  Project after = store->read();
  // A split leaves a clip of the same take starting at the cut, so a clip of asset-A at exactly
  // 2.7 s shows where it fell.
  for (const Clip& clip : after.sequences.front().clips)
    if (clip.assetID == std::optional<std::string>("asset-A") && clip.start == MediaTime::fromSeconds(2.7))
      splitThere = true;
  EXPECT_TRUE(splitThere);
}

TEST_F(EditTool, AMeasuredFunctionsRefusalCarriesItsIndex) {
  const int64_t base = store->revision();
  // The split before it is valid, so the index must be 1 and the split must not be committed on
  // its own.
  KorvessanError e = refusal(
      "korvessan_edit", batch(base, JSONValue::array({splitA(1), JSONValue{{"op", "credits"}, {"at", 1}}}), "credits"));
  EXPECT_EQ(e.code(), "bad_argument");
  EXPECT_EQ(e.index, 1);
  EXPECT_EQ(e.message(),
            "The director hasn’t written credits yet (Finish › Write credits); titles and credits are "
            "theirs.");
  EXPECT_EQ(store->revision(), base);
}

// Three commits build on each other, then a row of refusals leaves the result alone. Each batch
// has to name the revision the one before it produced.
TEST_F(EditTool, PinsAndDissolvesGoThroughAndWhatNeedsTrackingReadsTheShot) {
  int64_t base = store->revision();
  JSONValue placed = call(
      "korvessan_edit",
      batch(base,
            JSONValue::array(
                {JSONValue{
                     {"op", "cutaway"}, {"assetID", "asset-M"}, {"at", 1}, {"sourceRange", {{"start", 0}, {"end", 1}}}},
                 JSONValue{{"op", "cutaway"},
                           {"assetID", "asset-M"},
                           {"at", 8.5},
                           {"sourceRange", {{"start", 0}, {"end", 1}}}}}),
            "cutaways"));
  // The operation chooses the new clips' ids, so they are read from the answer. The first cutaway
  // lies over clip-A; the second, at 8.5–9.5, lies over the gap in V1 where only clip-S sounds.
  const std::string overShot = placed["operations"][0]["clipIDs"][0].get<std::string>();
  const std::string overGap = placed["operations"][1]["clipIDs"][0].get<std::string>();
  // The corners go round the rectangle in turn.
  JSONValue corners = JSONValue::array({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});

  // Fixed corners need nothing measured.
  JSONValue pinned = call(
      "korvessan_edit",
      batch(base + 1, JSONValue::array({JSONValue{{"op", "pin"}, {"clipID", overShot}, {"corners", corners}}}), "pin"));
  // This commit goes through although neither M.mov nor A.mov exists, which shows that no picture
  // was read.
  EXPECT_EQ(pinned["committed"], true);
  EXPECT_EQ(pinned["operations"][0]["summary"], "Pinned M.mov into the shot under it");

  // A dissolve needs no shader and no style: it goes straight to the cut.
  JSONValue dissolved = call(
      "korvessan_edit",
      batch(base + 2,
            JSONValue::array(
                {JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"type", "dissolve"}, {"frames", 1}}}),
            "dissolve"));
  EXPECT_EQ(dissolved["operations"][0]["summary"], "Dissolved into N.mov over 1 frames");
  // Three commits have been made since base was read; after this step base + 2 is the current
  // revision, and the cases below use it.
  ++base;

  // A case with a file_error names A.mov, the shot under the cutaway or before the edit point, and
  // not M.mov. The cutaway over the gap is refused before anything is read.
  struct Case {
    JSONValue op;
    std::string code;
    std::string message;
  } cases[] = {
      // Following the screen and pushing into it read the shot itself, which this film only names.
      {JSONValue{{"op", "pin"}, {"clipID", overShot}, {"corners", corners}, {"follow", "screen"}}, "file_error",
       "Couldn't read " + (folder / "A.mov").string() + ": No such file or directory."},
      {JSONValue{{"op", "pin"}, {"clipID", overGap}}, "bad_argument",
       "There's no shot on V1 under M.mov to pin it into."},
      {JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", "Chapter"}}, "bad_argument",
       "This film’s style has no transitions by name. Give a type."},
      {JSONValue{{"op", "zoomThrough"}, {"editPoint", "clip-A|clip-N"}}, "file_error",
       "Couldn't read " + (folder / "A.mov").string() + ": No such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.op, false));
    // Every case sends a different request under the same key. That works because a refused batch
    // doesn't use up its key; otherwise the second case would end in idempotency_conflict.
    KorvessanError e = refusal("korvessan_edit", batch(base + 2, JSONValue::array({c.op}), "tracked"));
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.index, 0);
  }
  EXPECT_EQ(store->revision(), base + 2);
}

// An audio operation may name only what it changes, and the rest is filled in from the clip. If
// requests were compared after that filling in, the retry would carry the bass of the second edit
// and look like a different request.
TEST_F(EditTool, ARetryIsKnownByTheOperationsAsSent) {
  const int64_t base = store->revision();
  auto audio = [](JSONValue change) {
    return JSONValue::array(
        {JSONValue{{"op", "audio"}, {"clipID", "clip-A"}, {"audioTrackID", 1}, {"audio", std::move(change)}}});
  };
  JSONValue quieter = batch(base, audio(JSONValue{{"gainDB", -6}}), "quieter");
  JSONValue first = call("korvessan_edit", quieter);
  call("korvessan_edit", batch(base + 1, audio(JSONValue{{"effects", {{"bassDB", 3}}}}), "warmer"));
  // The track's settings have moved on since; the retry is still the same request.
  EXPECT_EQ(call("korvessan_edit", quieter), first);
  AudioSettings now = store->read().sequences.front().clips[0].audioOverrides.at("1");
  // The second edit sent only the bass, so the gain of −6 survives from the first.
  EXPECT_EQ(now.gainDB, -6);
  EXPECT_EQ(now.effects.bassDB, 3);
}

// Works on a copy of the project that is never stored. Among the operations left as sent,
// 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a track that exists. The last one has
// a usable track and audio but is another operation, gain.
TEST_F(EditTool, AudioIsCompletedFromTheTrackAsItIsNow) {
  Project stored = store->read();
  stored.assets[0].audio[0].settings.effects.limiter = true;  // asset-A, stream 1
  JSONValue sent{{"op", "audio"}, {"clipID", "clip-A"}, {"audioTrackID", 1}, {"audio", {{"gainDB", -6}}}};
  // The namespace is spelled out because EditTool alone means the fixture here.
  JSONValue whole = korvessan::EditTool::withWholeAudio(sent, stored, std::nullopt);
  EXPECT_EQ(whole["audio"]["gainDB"], -6);
  EXPECT_EQ(whole["audio"]["effects"]["limiter"], true);
  // Neither the request nor the line above sets this; it comes along with the stream's other
  // settings.
  EXPECT_EQ(whole["audio"]["effects"]["thresholdDB"], -20);
  // An override on the clip wins over the stream's own settings.
  stored.sequences.front().clips[0].audioOverrides["1"] = AudioSettings(true, 3);
  // The override's mute shows that the clip's settings were taken as the base.
  EXPECT_EQ(korvessan::EditTool::withWholeAudio(sent, stored, std::nullopt)["audio"]["muted"], true);
  // Left as sent: no track id, one beyond 32 bits, or an audio that is no object.
  for (JSONValue other : {JSONValue{{"op", "audio"}, {"clipID", "clip-A"}, {"audio", {{"gainDB", -6}}}},
                          JSONValue{{"op", "audio"}, {"audioTrackID", 4294967297LL}, {"audio", {{"gainDB", 1}}}},
                          JSONValue{{"op", "audio"}, {"audioTrackID", 1}, {"audio", 3}},
                          JSONValue{{"op", "gain"}, {"audioTrackID", 1}, {"audio", {{"gainDB", 1}}}}})
    EXPECT_EQ(korvessan::EditTool::withWholeAudio(other, stored, std::nullopt), other);
}

// --- Times in bars ------------------------------------------------------------------

class Bars : public EditFilm {
protected:
  // film_ and cut are copies and never go back to the store. The song is added to film_ and its
  // clips to cut, so the resolver has to be given both. A bar lasts 2 s, so bar n starts at (n −
  // 1) × 2: the song's 22 s is bar 12 and its 8 s is bar 5.
  void SetUp() override {
    EditFilm::SetUp();
    film_ = store->read();
    MediaAsset song = take("Song", 60, false, true);
    song.song = "Night Drive";
    film_.assets.push_back(song);
    cut = film_.sequences.front();
    // The song is heard over bars 12–16 (22–32 s of it), and earlier in the cut over bars 5–8 (8–16 s).
    cut.clips.push_back(music("music-2", 30, 22, 32));
    // Added after music-2 although it plays earlier, so the order of the list isn't the order in
    // time.
    cut.clips.push_back(music("music-1", 20, 8, 16));
  }
  static Clip music(const std::string& id, double at, double from, double to) {
    Clip clip(id, "asset-Song", "Song.wav", ClipKind::audio, 1, MediaTime::fromSeconds(at),
              MediaRange::fromSeconds(from, to), 1);
    return clip;
  }
  // bars holds positions in beats, not seconds. Bar 6 is entry 5, which is 20, and beats[20] is
  // 10.0 s. 120 beats make 30 bars and fill the song's 60 s.
  void hearBeats() {
    Measurements measured;
    measured.songBeats = [](const MediaAsset&, const Project&, const std::filesystem::path&) {
      BeatGrid grid;  // a beat every half second, four to the bar
      for (int i = 0; i < 120; ++i) grid.beats.push_back(i * 0.5);
      for (int i = 0; i < 30; ++i) grid.bars.push_back(i * 4);
      return SongBeats::Heard{grid, true};
    };
    Measurements::set(measured);
  }
  // Reads a split whose at is a place in the music and returns it with at in cut seconds. Errors
  // pass through to the caller.
  EditOperation splitAt(JSONValue address) {
    EditOperation op =
        EditOperation::readOutside(JSONValue{{"op", "split"}, {"clipID", "music-1"}, {"at", std::move(address)}});
    EditResolvers(*runtime).resolveMusic(op, film_, cut);
    return op;
  }
  Project film_;
  Sequence cut;
};

TEST_F(Bars, ABarIsFoundWhereTheSongPlaysIt) {
  hearBeats();
  // Bar 6 starts 10 s into the song; music-1 plays the song's 8 s at 20 s of the cut.
  EXPECT_EQ(splitAt(JSONValue{{"bar", 6}}).at, MediaTime::fromSeconds(22));
  // Bar 13 starts at 24 s and its third beat is 1 s later, at 25. music-2 plays the song's 22 s at
  // 30, so the answer is 33. The split names music-1, which doesn't limit the search to that clip.
  EXPECT_EQ(splitAt(JSONValue{{"bar", 13}, {"beat", 3}}).at, MediaTime::fromSeconds(33));
}

TEST_F(Bars, RefusalsListThePlacesInTextOrder) {
  hearBeats();
  std::string message;
  // Bar 10 starts at 18 s of the song, between the end of music-1 at 16 and the start of music-2
  // at 22.
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 10}}); }, &message), "bad_argument");
  // Sorted as text, so bar 12 comes before bar 5.
  EXPECT_EQ(message, "That moment of Night Drive isn’t in the cut; it plays bars 12–16, bars 5–8.");
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 31}}); }, &message), "bad_argument");
  EXPECT_EQ(message, "Night Drive has 30 bars; there’s no bar 31.");
  // Bar 2 isn't heard in the cut either, but the wrong clip is what gets reported.
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 2}, {"clip", "clip-A"}}); }, &message), "bad_argument");
  EXPECT_EQ(message,
            "clip-A isn’t music with a steady beat in this cut. at.clip is a music clip’s id from korvessan_timeline.");
}

// A placed song heard for from and fit, with stand-in hearings that say what was heard.
struct PlacedSong {
  // The ids of the songs listened to, in order; a test clears it before counting again.
  std::vector<std::string> heard;
  // Read at each hearing, so a test can change it after install.
  SongBeats::Heard answer;
  // The installed hearing keeps a pointer to this object, so the object has to stay where it is
  // for as long as a test resolves music.
  void install() {
    Measurements measured;
    measured.songBeats = [this](const MediaAsset& song, const Project&, const std::filesystem::path&) {
      heard.push_back(song.id);
      return answer;
    };
    measured.musicMaterial = [](const MediaAsset& song, const Project&, const BeatGrid& grid) {
      MusicMaterial material;
      material.grid = grid;
      material.seconds = 60;
      // Needs a grid with at least one beat; with the grid used below it is 59.5 s.
      material.lastHit = grid.beats.back();
      // Stands for the loudness with a number the test can predict from the id.
      material.levels = {static_cast<float>(song.id.size())};
      return material;
    };
    Measurements::set(measured);
  }
};

TEST_F(Bars, APlacedSongIsHeardForFromAndFit) {
  BeatGrid grid;  // a beat every half second, four to the bar
  for (int i = 0; i < 120; ++i) grid.beats.push_back(i * 0.5);
  for (int i = 0; i < 30; ++i) grid.bars.push_back(i * 4);
  // Starts with nothing heard and a grid as the answer.
  PlacedSong placed{{}, {grid, true}};
  placed.install();
  MediaAsset made = take("Made", 60, false, true);
  // Lets the song be named by this id as well as by its asset id.
  made.madeID = "made-1";
  film_.assets.push_back(made);
  auto resolve = [&](JSONValue sent) {
    EditOperation op = EditOperation::readOutside(sent);
    EditResolvers(*runtime).resolveMusic(op, film_, cut);
    return op;
  };

  // Nothing musical: unchanged, and no song heard.
  JSONValue plain{{"op", "placeMusic"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}};
  EXPECT_EQ(resolve(plain), EditOperation::readOutside(plain));
  // Listening is left out when neither from in bars nor fit asks for it.
  EXPECT_TRUE(placed.heard.empty());

  // From bar 9: the first beat of bar 9, 16 s into the song; the bars stay.
  EditOperation from =
      resolve({{"op", "placeMusic"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}, {"from", {{"bar", 9}}}});
  // Bar 9 is entry 8 of bars, which is 32, and beats[32] is 16.0 s.
  EXPECT_EQ(from.from, 16);
  EXPECT_EQ(from.fromMusic, JSONValue({{"bar", 9}}));
  // The made id names the song before the asset id does, also as an asset's madeID.
  placed.heard.clear();
  EditOperation fit = resolve(
      {{"op", "placeMusic"}, {"madeID", "made-1"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}, {"fit", true}});
  // Both ids have ten characters, so the level can't tell the two songs apart; this list does. One
  // entry also means the song was heard once.
  EXPECT_EQ(placed.heard, std::vector<std::string>{"asset-Made"});
  // Stops the test here if nothing was resolved, since the next checks read through both values.
  ASSERT_TRUE(fit.resolved && fit.resolved->music);
  EXPECT_EQ(fit.resolved->music->grid, grid);
  EXPECT_EQ(fit.resolved->music->levels, std::vector<float>{10});  // "asset-Made"
  // Other measurements already resolved are kept beside the music.
  EditOperation carried = EditOperation::readOutside(
      {{"op", "placeMusic"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}, {"fit", true}});
  // Set before resolving, to show that the resolver adds to these values and doesn't start afresh.
  carried.resolved = ResolvedValues{};
  carried.resolved->soundDB = -12;
  EditResolvers(*runtime).resolveMusic(carried, film_, cut);
  EXPECT_EQ(carried.resolved->soundDB, -12);
  EXPECT_TRUE(carried.resolved->music);
  // A song in no asset of the film: left as it is.
  JSONValue elsewhere{{"op", "placeMusic"}, {"assetID", "asset-Gone"}, {"at", 0}, {"endOn", 10}, {"fit", true}};
  // Neither refused nor changed by this step.
  EXPECT_EQ(resolve(elsewhere), EditOperation::readOutside(elsewhere));

  struct Case {
    const char* name;
    JSONValue sent;
    SongBeats::Heard answer;
    std::string refusal;
  };
  // Shared by the two cases where the hearing finds no bars; they differ only in the answer given.
  JSONValue fitSong{{"op", "placeMusic"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}, {"fit", true}};
  for (const Case& c : {
           // Both splits carry from in bars, and the second adds fit; the different sentences show
           // that fit is checked first. Their at is in plain seconds, so the refusal can't come
           // from it.
           Case{"from on a split",
                {{"op", "split"}, {"clipID", "music-1"}, {"at", 21}, {"from", {{"bar", 2}}}},
                {grid, true},
                "bad_argument: from in bars is placeMusic\u2019s: the moment of the song that plays at at."},
           Case{"fit on a split",
                {{"op", "split"}, {"clipID", "music-1"}, {"at", 21}, {"from", {{"bar", 2}}}, {"fit", true}},
                {grid, true},
                "bad_argument: fit is placeMusic\u2019s."},
           Case{"no steady beat",
                fitSong,
                {std::nullopt, false},
                "no_beat: Night Drive has no steady beat to count bars in; give the time in seconds."},
           Case{"too short",
                fitSong,
                {},
                "no_beat: Night Drive is too short to count bars in; give the time in seconds."},
           Case{"a bar it lacks",
                {{"op", "placeMusic"}, {"assetID", "asset-Song"}, {"at", 0}, {"endOn", 10}, {"from", {{"bar", 31}}}},
                {grid, true},
                "bad_argument: Night Drive has 30 bars; there\u2019s no bar 31."},
       }) {
    SCOPED_TRACE(c.name);
    // Has to be set before resolve, which listens at once.
    placed.answer = c.answer;
    std::string message;
    std::string code = failureOf([&] { resolve(c.sent); }, &message);
    EXPECT_EQ(code + ": " + message, c.refusal);
  }
}

TEST_F(Bars, ASongThatCantBeHeardHasNoBars) {
  // The song's file isn't there: heard for real, it counts as music without a beat.
  std::string message;
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 6}}); }, &message), "bad_argument");
  EXPECT_EQ(message,
            "There’s no music with a steady beat in the cut to count bars in. Place it with placeMusic first, or give "
            "at in seconds.");
  // A copy that can't hear songs says so rather than claim there is no music.
  Measurements deaf;
  // The return type is written out because the body only throws; it would otherwise be deduced as
  // void and not fit the measurement.
  deaf.songBeats = [](const MediaAsset&, const Project&, const std::filesystem::path&) -> SongBeats::Heard {
    throw Unmeasured::songBeats();
  };
  Measurements::set(deaf);
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 6}}); }, &message), "measurement_unavailable");
  // A cut without music needs no listening to say there's none.
  cut.clips.pop_back();
  // The two clips that SetUp added last are the music, so both are taken off. clip-S is still in
  // the cut but is no song.
  cut.clips.pop_back();
  // The hearing that throws is still installed, so a bad_argument here shows that it was never
  // asked.
  EXPECT_EQ(failureOf([&] { splitAt(JSONValue{{"bar", 6}}); }, &message), "bad_argument");
}

}  // namespace
}  // namespace korvessan::testing
