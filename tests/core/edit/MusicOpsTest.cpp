/*
 * Checks how music is placed to end on a chosen moment, and how a song is fitted to a length by
 * joining bars that sound alike. The fixture puts 20 s of picture in the cut and adds two whole
 * songs and two parts of a third to the assets. run sends placeMusic as plain JSON, while fit also
 * attaches bar data built by material, which fitting to a length needs. Placed clips stay in the
 * cut for the rest of a test, so the track a later placement gets depends on what earlier ones
 * took.
 */
#include "EditFixture.hpp"

#include "core/extensions/MusicFitting.hpp"

namespace korvessan::edittest::musicopstest {

namespace {

// A song of two-second bars (120 beats a minute in 4/4), its last hit half
// a second before its end; each bar sounds like itself only, except each of
// `alike` whose second bar sounds like its first.
MusicMaterial material(double seconds, size_t barCount, std::vector<std::pair<size_t, size_t>> alike, double bar = 2) {
  MusicMaterial m;
  m.seconds = seconds;
  m.lastHit = seconds - 0.5;
  for (size_t b = 0; b < barCount; ++b) {
    // A bar is stored as the index of its first beat, not as a time: bar b starts at beats[4 * b].
    // With 2 s bars the beats are 0.5 s apart, so bar index 3 starts at beat 12, or 6 s.
    m.grid.bars.push_back(static_cast<int64_t>(4 * b));
    for (int k = 0; k < 4; ++k) m.grid.beats.push_back(bar * static_cast<double>(b) + bar / 4 * k);
  }
  for (size_t b = 0; b < barCount; ++b) {
    std::vector<float> v(barCount, 0.f);
    // Each bar gets a 1 in its own position, so two different bars have nothing in common. Equal
    // levels keep loudness from telling bars apart.
    v[b] = 1.f;
    m.bars.push_back(v);
    m.levels.push_back(-10.f);
  }
  // This runs after every bar has its own vector, because it overwrites the second of each pair
  // with a copy of the first, which is what gives "100% alike". The pairs count from 0, so {3, 11}
  // means bars 4 and 12 in the summaries. Both indexes must be below barCount.
  for (auto [first, second] : alike) m.bars[second] = m.bars[first];
  return m;
}

// Bars 4 and 5 sound like bars 12 and 13: the music can leave out or repeat
// the eight bars between them.
const std::vector<std::pair<size_t, size_t>> phrase = {{3, 11}, {4, 12}};

// Picture clips a and b meet at 10, which gives the tests the cut "a|b". They are placed first,
// and a test that removes the picture relies on that order.
struct MusicOps : EditFixture {
  MusicOps() {
    work.project.assets.push_back(makeAsset("song", "Night Drive.wav", 30, false, true));
    work.project.assets.push_back(makeAsset("short", "Short.wav", 20, false, true));
    work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
    work.project.assets.push_back(makeAsset("bass", "bass.wav", 30, false, true));
    // Indexes 6 and 7 are drums and bass, which relies on the fixture bringing four assets before
    // the four added here. The asset song has no song value itself, so despite its similar name it
    // isn't one of the parts.
    for (size_t i : {6u, 7u}) work.project.assets[i].song = "Night Drive";
    work.project.assets[6].part = "Drums";
    work.project.assets[7].part = "Bass";
    place("a", 0, 0, 10);
    place("b", 10, 0, 10);
  }

  // Reads the newest clip afresh on each call, so it can be used after any placement. When several
  // parts are placed at once it gives only one of them.
  const Clip& last() const { return work.clips().back(); }

  // Does what run does for a request, but fills in the resolved music data before performing it.
  // Without that data a request with fit: true is refused.
  Outcome fit(std::string json, MusicMaterial m) {
    // The parameter json doesn't get in the way of json::parse, because a name before :: is looked
    // up only among namespaces, types and templates.
    EditOperation op = EditOperation::read(json::parse(json));
    op.resolved.emplace();
    // resolved has to be emplaced first, since music is a member of the value it holds.
    op.resolved->music = std::move(m);
    return work.perform(op);
  }
};

using PlaceMusic = MusicOps;
using FitMusic = MusicOps;

// endOn may lie past the picture, which ends at 20. The 30 s song fills [0, 30) exactly, so it
// plays whole and there is nothing to warn about.
TEST_F(PlaceMusic, BackTimedToItsEnd) {
  Outcome out = run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":30})");
  EXPECT_EQ(out.summary, "Placed Night Drive.wav on A2 to end on 00:30:00");
  EXPECT_TRUE(out.warnings.empty());
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 30}, SecondsSpan{0, 30}, {"A2"}}));
  EXPECT_EQ(out.clipIDs, std::vector<std::string>{last().id});
  EXPECT_EQ(last().sourceRange, MediaRange(MediaTime::zero, sec(30)));
  EXPECT_EQ(last().kind, ClipKind::audio);

  // Too short for the span: it starts later and still ends on time.
  out = run(R"({"op":"placeMusic","assetID":"short","at":0,"endOn":"a|b"})");
  // A2 is taken by the song, so this goes on A3. The 20 s file is longer than the 10 s span, so
  // its beginning is dropped and its own ending falls on the cut.
  EXPECT_EQ(out.summary, "Placed Short.wav on A3 to end on the cut at 00:10:00");
  EXPECT_TRUE(out.warnings.empty());
  EXPECT_EQ(last().sourceRange, MediaRange(sec(10), sec(10)));  // the song's last ten seconds
  out = run(R"({"op":"placeMusic","assetID":"short","at":0,"endOn":{"time":30},"track":"A5"})");
  // Here the span is 30 s and the file 20 s: the end is kept and the start moves from 0 to 10,
  // with a warning because that isn't the requested at.
  EXPECT_EQ(out.warnings, std::vector<std::string>{"Short.wav is 20.0 s, so it starts at 00:10:00 to end on time."});
  EXPECT_EQ(out.changes[0], (LocalChange{{10, 30}, SecondsSpan{10, 30}, {"A5"}}));
  EXPECT_EQ(last().start, sec(10));
  EXPECT_EQ(last().sourceRange, MediaRange(MediaTime::zero, sec(20)));
}

// With from, the start in the song is fixed and the end follows from the span: 2 to 10 is 8 s, so
// 22 to 30 uses up the song exactly.
TEST_F(PlaceMusic, FromAMomentOfTheSong) {
  Outcome out = run(R"({"op":"placeMusic","assetID":"song","at":2,"endOn":{"cut":"a|b"},"from":22})");
  EXPECT_EQ(out.summary, "Placed Night Drive.wav on A2 from 00:22:00 in the song to the cut at 00:10:00");
  EXPECT_EQ(last().sourceRange, MediaRange(sec(22), sec(8)));
  // From 20.04 there are 9.96 s left, or 249 frames, which is 00:09:24. The message rounds both
  // seconds to one decimal, so only the timecode shows the missing frame.
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"from":20.04})"); }, "bad_argument",
                "From 20.0 s, Night Drive.wav has 10.0 s left, so it can play until 00:09:24 at most.");
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"from":30})"); }, "bad_argument",
                "Night Drive.wav is only 30.0 s long.");
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"from":-1})"); }, "bad_argument",
                "from is the moment of the song that plays at at, in the song's seconds.");
}

// A word is named by clip and word, since a and b both play the same take. w1 is at 3.01 in the
// source, so in b it falls at 13.01 and is rounded to the frame at 13; in a it falls at 3.
TEST_F(PlaceMusic, EndOnForms) {
  SourceTranscript words("take", 2, "en-US", "test",
                         {TranscriptWord{"w1", "Goodnight", MediaRange(sec(3.01), sec(0.5))}});
  EditContext context;
  context.transcripts.push_back(words);
  work.context = context;
  struct Case {
    const char* endOn;
    double end;
  } cases[] = {{"30", 30},        {R"({"time":30})", 30},    {R"("a|b")", 10}, {R"({"cut":"a|b"})", 10},
               {R"("b:w1")", 13}, {R"({"word":"b:w1"})", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endOn);
    run(std::string(R"({"op":"placeMusic","assetID":"song","at":0,"track":"A9","endOn":)") + c.endOn + "}");
    EXPECT_EQ(last().end(), sec(c.end));
    // Every row uses A9, so the clip has to go before the next row or that one would be refused as
    // an overlap.
    work.clips().pop_back();
  }
  EXPECT_EQ(run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":"a:w1"})").summary,
            "Placed Night Drive.wav on A2 to end on \u201cGoodnight\u201d at 00:03:00");
  const std::string endOn = "endOn is {cut: \"<left>|<right>\"}, {word: id} or a time in seconds.";
  // A missing value, a boolean, a list and an object with an unknown key all get the same message.
  // A plain string is always tried: with a bar it is read as a cut between clips, otherwise as a
  // word id.
  for (const char* bad : {"", R"(,"endOn":true)", R"(,"endOn":[1])", R"(,"endOn":{"at":3})"}) {
    SCOPED_TRACE(bad);
    expectRefusal([&] { run(std::string(R"({"op":"placeMusic","assetID":"song","at":0)") + bad + "}"); },
                  "bad_argument", endOn);
  }
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":"nope"})"); }, "bad_argument",
                "There's no word nope in this cut. Read korvessan_transcript for word ids.");
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":"a|zz"})"); }, "bad_argument",
                "There's no clip zz in this cut. Read korvessan_timeline for ids.");
}

TEST_F(PlaceMusic, PartsOfASong) {
  // The two names differ only in case and a trailing space and count as one part, so the cut holds
  // a, b and a single new clip.
  run(R"({"op":"placeMusic","assetID":"drums","at":0,"endOn":30,"parts":["Drums","drums "]})");
  EXPECT_EQ(work.clips().size(), 3u);
  Outcome out = run(R"({"op":"placeMusic","assetID":"drums","at":0,"endOn":30,"parts":["Drums","Bass"],
                        "track":"A4"})");
  // The requested track goes to the first part. The second takes A3, because A2 still holds the
  // clip placed above.
  EXPECT_EQ(out.summary, "Placed Night Drive (Drums, Bass) on A4, A3 to end on 00:30:00");
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"A4", "A3"}));
  ASSERT_EQ(out.clipIDs.size(), 2u);
  EXPECT_EQ(clip(out.clipIDs[0]).assetID, "drums");
  EXPECT_EQ(clip(out.clipIDs[1]).assetID, "bass");

  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"endOn":30,"parts":["Drums"]})"); },
                "bad_argument", "Night Drive.wav isn\u2019t a song in parts; leave parts out.");
  // An empty list is refused, not read as all parts.
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"bass","at":0,"endOn":30,"parts":[]})"); }, "bad_argument",
                "parts names at least one of Night Drive\u2019s parts: Drums, Bass.");
  expectRefusal(
      [&] { run(R"({"op":"placeMusic","assetID":"bass","at":0,"endOn":30,"parts":["Keys"]})"); }, "bad_argument",
      "Night Drive has no part called Keys; it has Drums, Bass. korvessan_import with library \"Night Drive\" "
      "brings every part in.");
}

TEST_F(PlaceMusic, TracksAndRefusals) {
  place("s", 0, 0, 5, 1, ClipKind::audio, "sound");
  place("t", 15, 0, 5, 1, ClipKind::audio, "sound");
  // Ending exactly where the music starts, or starting where it ends, is no overlap.
  run(R"({"op":"placeMusic","assetID":"song","at":5,"endOn":15,"track":"A2"})");
  EXPECT_EQ(last().trackName(), "A2");
  MediaAsset made = makeAsset("asset-made", "Theme", 30, false, true);
  made.madeID = "made-1";
  work.project.assets.push_back(made);
  // madeID wins over assetID when both are given. The music goes on A3 because A2 is now full from
  // 0 to 20.
  run(R"({"op":"placeMusic","madeID":"made-1","assetID":"song","at":0,"endOn":10})");
  EXPECT_EQ(last().assetID, "asset-made");
  EXPECT_EQ(last().trackName(), "A3");

  struct Case {
    const char* op;
    std::string code;
    std::string message;
  } cases[] = {
      {R"({"op":"placeMusic","assetID":"song","at":4,"endOn":10,"track":"A2"})", "overlap",
       "A2 already has sound at 00:04:00\u201300:10:00."},
      {R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"track":"V2"})", "bad_argument",
       "Music goes on an A track."},
      {R"({"op":"placeMusic","assetID":"mute","at":0,"endOn":10})", "bad_argument", "Mute take has no sound."},
      {R"({"op":"placeMusic","assetID":"song","endOn":10})", "bad_argument",
       "at is where the music may start, in cut seconds."},
      {R"({"op":"placeMusic","assetID":"song","at":10,"endOn":10})", "bad_argument",
       "The music has to end after it starts."},
      {R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"fit":12})", "bad_argument",
       "fit with a length ends the music by itself; leave endOn out, or send fit: true to fit it from at to endOn."},
      {R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"fit":"cut"})", "bad_argument",
       "fit \"cut\" ends the music with the picture; leave endOn out."},
      {R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"fit":true,"from":1})", "bad_argument",
       "fit plays the song from its start to its own ending; leave from out."},
      {R"({"op":"placeMusic","assetID":"song","at":0,"endOn":10,"fit":true})", "bad_argument",
       "fit is worked out by korvessan_edit from the song\u2019s bars."},
  };
  // These rows rely on the clips placed above: the first overlaps both s and the song on A2. The
  // last has valid arguments but goes through run, so there is no bar data to fit with.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, c.code, c.message);
  }
  // Drops a and b, which the fixture placed first. This has to come after the table, since fit
  // "cut" needs picture to end with.
  work.clips().erase(work.clips().begin(), work.clips().begin() + 2);  // only sound left
  expectRefusal([&] { run(R"({"op":"placeMusic","assetID":"song","at":0,"fit":"cut"})"); }, "bad_argument",
                "There\u2019s no picture to fit the music to.");
}

// The wanted length equals the song's 30 s, so no join is needed. Both parts get the same source
// range, which keeps them in time with each other.
TEST_F(FitMusic, OnePieceWhenTheSongFits) {
  Outcome out = fit(R"({"op":"placeMusic","assetID":"drums","at":0,"endOn":30,"fit":true,"parts":["Drums","Bass"]})",
                    material(30, 15, phrase));
  EXPECT_EQ(out.summary, "Fitted Night Drive (Drums, Bass) on A2, A3 to end on 00:30:00: bars 1\u201315 to its end");
  ASSERT_EQ(out.clipIDs.size(), 2u);
  for (const std::string& id : out.clipIDs) {
    const Clip& c = clip(id);
    EXPECT_EQ(c.sourceRange, MediaRange(MediaTime::zero, sec(30)));
    // Any one of these being set would mean a join or a fade was added to an uncut piece.
    EXPECT_FALSE(c.soundLead || c.soundTail || c.joined || c.fadeIn || c.fadeOut);
  }
}

TEST_F(FitMusic, ShortenedAtBarsThatSoundAlike) {
  // 14 s of 30: from the end of bar 4 into bar 13, eight bars on.
  Outcome out = fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":14})", material(30, 15, phrase));
  // Bars 5 to 12 are left out: 8 bars of 2 s are 16 s, and 30 - 16 = 14. The join works because
  // bar 4 sounds like bar 12, which normally leads into 13.
  EXPECT_EQ(out.summary,
            "Fitted Night Drive.wav on A2 to end on 00:14:00: bars 1\u20134, then bars 13\u201315 to its end; joined "
            "bar 4 into bar 13 (100% alike)");
  EXPECT_TRUE(out.warnings.empty());
  ASSERT_EQ(out.clipIDs.size(), 2u);
  // Each cut lands two milliseconds before its bar line, then on the nearest frame.
  const Clip& first = clip(out.clipIDs[0]);
  const Clip& second = clip(out.clipIDs[1]);
  EXPECT_EQ(first.sourceRange, MediaRange(MediaTime::zero, sec(8)));
  // The first piece's sound stops 2 ms before the cut at 8, at 7.998. The second's starts 12 ms
  // before it, at 7.988. The two 10 ms fades therefore cover the same stretch and form a crossfade
  // that is over just before the bar line.
  EXPECT_NEAR(*first.soundTail, -0.002, 1e-9);
  EXPECT_EQ(first.fadeOut, 0.01);
  EXPECT_FALSE(first.joined);
  EXPECT_EQ(second.start, sec(8));
  EXPECT_NEAR(second.sourceRange.start.seconds(), 24, 1e-6);
  EXPECT_EQ(second.end(), sec(14));
  EXPECT_NEAR(*second.soundLead, 0.012, 1e-9);
  EXPECT_EQ(second.fadeIn, 0.01);
  EXPECT_EQ(second.joined, true);
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 14}, SecondsSpan{0, 14}, {"A2"}}));
}

TEST_F(FitMusic, LengthenedAndOffTheFrames) {
  Outcome out = fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":46})", material(30, 15, phrase));
  // Bars 5 to 12 play twice, which adds 16 s to the song's 30. The second piece goes back to bar 5
  // at 8 s and runs 22 s to the end.
  EXPECT_EQ(out.summary,
            "Fitted Night Drive.wav on A2 to end on 00:46:00: bars 1\u201312, then bars 5\u201315 to its end; "
            "joined bar 12 into bar 5 (100% alike)");
  ASSERT_EQ(out.clipIDs.size(), 2u);
  EXPECT_EQ(clip(out.clipIDs[0]).sourceRange, MediaRange(MediaTime::zero, sec(24)));
  EXPECT_NEAR(clip(out.clipIDs[1]).sourceRange.start.seconds(), 8, 1e-6);

  // Bars of 2.01 s put the join between frames: the join snaps to a frame and
  // the sound tail and lead carry the difference.
  out =
      fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":13.92,"track":"A4"})", material(30.15, 15, phrase, 2.01));
  EXPECT_EQ(out.summary,
            "Fitted Night Drive.wav on A4 to end on 00:13:23: bars 1\u20134, then bars 13\u201315 to its end; joined "
            "bar 4 into bar 13 (100% alike)");
  const Clip& first = clip(out.clipIDs[0]);
  const Clip& second = clip(out.clipIDs[1]);
  EXPECT_EQ(first.end(), second.start);
  EXPECT_EQ(second.start, sec(8.04));  // 8.038 s to the nearest frame
  EXPECT_NEAR(*first.soundTail, -0.002, 1e-9);
  EXPECT_NEAR(*second.soundLead, 0.012, 1e-9);
  // Bar 13 starts at 12 × 2.01 = 24.12. The piece lasts 13.92 - 8.04 = 5.88 s, so it stops at
  // 30.00 in the source, after the last hit at 29.65.
  EXPECT_NEAR(second.sourceRange.start.seconds(), 24.12, 1e-6);
  EXPECT_EQ(second.end(), sec(13.92));
}

TEST_F(FitMusic, Refusals) {
  // No alike pairs are passed here, because the indexes in phrase would be out of range for three
  // bars.
  expectRefusal([&] { fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":20})", material(30, 3, {})); }, "no_beat",
                "Night Drive.wav is too short to fit by its bars.");
  // Repeating the eight alike bars adds 16 s for each join, so two joins bring 30 s to 62 s, far
  // short of 100.
  expectRefusal([&] { fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":100})", material(30, 15, phrase)); },
                "bad_argument",
                "Night Drive.wav can be fitted to about 60 s at most with two joins; place it twice for longer.");
  // busy fills only [0, 5), but the refusal names the whole span the music would have taken, 0 to
  // 14.
  place("busy", 0, 0, 5, 1, ClipKind::audio, "sound");
  expectRefusal(
      [&] { fit(R"({"op":"placeMusic","assetID":"song","at":0,"fit":14,"track":"A2"})", material(30, 15, phrase)); },
      "overlap", "A2 already has sound at 00:00:00\u201300:14:00.");
}

}  // namespace

}  // namespace korvessan::edittest::musicopstest
