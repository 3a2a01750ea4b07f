/*
 * Runs the parts operation, which says where each part of a song is heard, and checks the rules
 * that hold a song's parts together in time. An operation goes in as JSON through run; its outcome
 * gives the summary, the changes and the ids of new clips, while the clips themselves are read
 * from the film. The operation replaces the clips of the parts it is given, so a test that goes on
 * working takes the new ids from the outcome. The last tests call the working edit directly, to
 * see when parts count as one placed song and when they are out of step.
 */
#include "core/edit/EditFixture.hpp"

#include "core/edit/EditReducer.hpp"

#include <algorithm>

using namespace korvessan;
using namespace korvessan::edittest;

namespace {

// "Tide" in four parts of 30 s; drums, bass and vocals placed at 2 s on
// A2–A4 from the song's start, for 20 s.
struct SongFilm : Film {
  SongFilm() {
    // Keys becomes an asset but gets no clip, so a test can bring in a part that the cut doesn't
    // have yet.
    for (auto [id, part] : {std::pair{"drums", "Drums"}, {"bass", "Bass"}, {"vocals", "Vocals"}, {"keys", "Keys"}}) {
      MediaAsset a = makeAsset(id, std::string("Tide ") + part + ".wav", 30, false, true);
      a.song = "Tide";
      a.part = part;
      work.project.assets.push_back(a);
    }
    // The numbers after the id are the start in the cut, the start in the source, the length and
    // the layer. Audio layer 1 is track A2, and the clip runs from 2 to 22.
    place("d", 2, 0, 20, 1, ClipKind::audio, "drums").fadeIn = 1.0;
    place("b", 2, 0, 20, 2, ClipKind::audio, "bass");
    Clip& v = place("v", 2, 0, 20, 3, ClipKind::audio, "vocals");
    v.fadeIn = 0.5;
    v.gainDB = -3;
    v.effects = std::vector<ClipEffect>{ClipEffect("fx-1", "eq", {{"bassDB", 2}})};
    clipAt("d").duckKeys = std::vector<Keyframe>{{1, -6}};
    // Out of time order and repeating the drums' key at 1, so that a later test can see the keys
    // of both clips come out as one sorted set without doubles.
    clipAt("b").duckKeys = std::vector<Keyframe>{{1, -6}, {0.5, -3}};
  }

  // The reference points into the film's clip list, so fetch it again after a clip is placed or
  // taken out.
  Clip& clipAt(const std::string& id) { return work.clips()[work.clipIndex(id, "clipID")]; }
  std::vector<const Clip*> ofAsset(const std::string& asset) const {
    std::vector<const Clip*> out;
    for (const Clip& c : work.clips())
      if (c.assetID == asset) out.push_back(&c);
    return out;
  }
};

// GoogleTest makes a new object for each test, so each one starts from the same film.
struct SongParts : ::testing::Test, SongFilm {};

TEST_F(SongParts, APartTakenOutLeavesTheOthers) {
  // Any clip of the song can name it: the bass clip is given and the vocals go. Parts that heard
  // doesn't mention keep their clips.
  Outcome out = run(R"({"op":"parts","clipID":"b","heard":{"Vocals":[]}})");
  EXPECT_EQ(out.summary, "Tide: Vocals out");
  EXPECT_TRUE(ofAsset("vocals").empty());
  EXPECT_EQ(ofAsset("drums").size(), 1u);
  EXPECT_EQ(clip("b").start, sec(2));
  EXPECT_EQ(out.changes, (std::vector<LocalChange>{{{2, 22}, SecondsSpan{2, 22}, {"A4"}}}));
  // Nothing was put in, so there are no new ids to report.
  EXPECT_TRUE(out.clipIDs.empty());
  EXPECT_TRUE(out.warnings.empty());
  EXPECT_NO_THROW(work.checkSongs());
}

TEST_F(SongParts, StretchesMergeInRankOrderWithRampsInside) {
  // The vocal stretches 4 to 8 and 7 to 10 overlap and become 4 to 10. "drums " still finds Drums:
  // neither case nor the space at the end matters.
  Outcome out = run(R"({"op":"parts","clipID":"d","heard":{"Vocals":[{"start":4,"end":8},{"start":7,"end":10}],
                        "drums ":[{"start":2,"end":22}]}})");
  // Drums rank before vocals, whatever order heard gives them in.
  EXPECT_EQ(out.summary, "Tide: Drums 00:02:00\u201300:22:00; Vocals 00:04:00\u201300:10:00");
  ASSERT_EQ(out.clipIDs.size(), 2u);
  const Clip& drums = clip(out.clipIDs[0]);
  const Clip& vocals = clip(out.clipIDs[1]);
  EXPECT_EQ(drums.assetID, "drums");
  EXPECT_EQ(drums.trackName(), "A2");
  EXPECT_EQ(drums.lineageID, drums.id);
  EXPECT_EQ(drums.fadeIn, 1.0);  // the old clip's, at the song's own start: no ramp
  // It ends at 22, as the old clip did without a fade, so no ramp is added there either.
  EXPECT_FALSE(drums.fadeOut);

  EXPECT_EQ(vocals.trackName(), "A4");
  EXPECT_EQ(vocals.start, sec(4));
  // The song starts at 2 in the cut, so cut second 4 is second 2 of the source. This offset is
  // what keeps the new clip in time with the other parts.
  EXPECT_EQ(vocals.sourceRange, MediaRange(sec(2), sec(6)));  // the two stretches, one clip
  EXPECT_EQ(vocals.fadeIn, 0.08);                             // two frames in and out inside the song
  EXPECT_EQ(vocals.fadeOut, 0.08);
  EXPECT_EQ(vocals.gainDB, -3);
  ASSERT_TRUE(vocals.effects && vocals.effects->size() == 1);
  EXPECT_EQ((*vocals.effects)[0].name, "eq");
  // The effect is copied with its settings but under a new id.
  EXPECT_NE((*vocals.effects)[0].id, "fx-1");
  // The old vocals clip had no duck keys. The new clips take those of the song's clips together,
  // so the key at 1 that drums and bass share appears once, and the times are the same for drums
  // at 2 and vocals at 4.
  EXPECT_EQ(vocals.duckKeys, (std::vector<Keyframe>{{0.5, -3}, {1, -6}}));
  EXPECT_EQ(drums.duckKeys, vocals.duckKeys);
  EXPECT_TRUE(ofAsset("vocals").size() == 1 && ofAsset("drums").size() == 1);
  EXPECT_EQ(out.changes.size(), 4u);  // two old clips, two new
  EXPECT_NO_THROW(work.checkSongs());

  // Without ramps the new clips still take the old clips' fades at the same edges.
  out = run(R"({"op":"parts","clipID":"b","heard":{"Vocals":[{"start":2,"end":10}]},"frames":0})");
  const Clip& again = clip(out.clipIDs[0]);
  EXPECT_FALSE(again.fadeIn);      // the clip it replaces started at 4
  EXPECT_EQ(again.fadeOut, 0.08);  // and ended at 10 with its ramp
}

TEST_F(SongParts, APartNotYetInTheCutGetsAFreeLayer) {
  // With the drums placed, A2 to A4 are taken and Keys goes to A5. The extra sound plays on A5
  // from 6 to 7, inside the stretch from 5 to 9, and pushes it on to A6.
  struct Case {
    const char* name;
    bool drumsPlaced;
    bool busyA5;
    std::string track;
  } cases[] = {{"A2 free", false, false, "A2"}, {"next free", true, false, "A5"}, {"A5 has sound", true, true, "A6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongFilm film;
    if (!c.drumsPlaced) film.work.clips().erase(film.work.clips().begin() + film.work.clipIndex("d", "clipID"));
    if (c.busyA5) film.place("tone", 6, 0, 1, 4, ClipKind::audio, "sound");
    Outcome out = film.run(R"({"op":"parts","clipID":"v","heard":{"Keys":[{"start":5,"end":9}]}})");
    EXPECT_EQ(out.summary, "Tide: Keys 00:05:00\u201300:09:00");
    ASSERT_EQ(out.clipIDs.size(), 1u);
    const Clip& keys = film.clip(out.clipIDs[0]);
    EXPECT_EQ(keys.trackName(), c.track);
    EXPECT_EQ(keys.sourceRange, MediaRange(sec(3), sec(4)));
    // The vocals clip that names the song has a gain and an eq, but those belong to its own part.
    // Keys had no clip to take settings from, so it starts without any.
    EXPECT_FALSE(keys.gainDB);
    EXPECT_FALSE(keys.effects);
  }
}

TEST_F(SongParts, StretchesAreHeldToTheSong) {
  // The song starts at 2.01 s of the cut, off the frames.
  work.clips().erase(work.clips().begin(), work.clips().end());
  place("d", 2.04, 0.03, 10, 1, ClipKind::audio, "drums");
  // The drums start at 2.04 from 0.03 s into the song, which puts the song's start at 2.01. Asking
  // for 2 is 0.01 s early and is moved to it; 1.96 in the cases below is 0.05 s early and is
  // refused.
  Outcome out = run(R"({"op":"parts","clipID":"d","heard":{"Drums":[{"start":2,"end":5}]}})");
  const Clip& drums = clip(out.clipIDs[0]);
  EXPECT_EQ(drums.start, sec(2.01));  // half a frame early: held to the song's start
  EXPECT_EQ(drums.sourceRange.start, MediaTime::zero);

  // The limit is the whole 30 s song from its start, not the 10 s clip that was placed, so a part
  // can be made to play longer than it did.
  const std::string outside = "Here Tide plays from 00:02:00 to 00:32:00; Drums can only be heard in that.";
  struct Case {
    const char* heard;
    std::string message;
  } cases[] = {
      {R"({"Drums":[{"start":1.96,"end":5}]})", outside},
      {R"({"Drums":[{"start":20,"end":32.1}]})", outside},
      {R"({"Drums":[{"start":5,"end":5.01}]})", "heard.Drums[0] needs a start and a later end."},
      {R"({"Drums":[{"start":3,"end":4}],"Guitar":[]})",
       "Tide has no part called Guitar; it has Drums, Bass, Vocals, Keys. korvessan_import with library \"Tide\" "
       "brings every part in."},
  };
  // The operation above replaced clip d, so the cases have to name the clip that took its place.
  const std::string id = out.clipIDs[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    expectRefusal([&] { run(R"({"op":"parts","clipID":")" + id + R"(","heard":)" + c.heard + "}"); }, "bad_argument",
                  c.message);
  }
}

TEST_F(SongParts, Refusals) {
  place("pic", 0, 0, 2);
  // Only the bass is sped up, so the case that names it meets the speed refusal.
  clipAt("b").speed = 2;
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"parts","clipID":"pic","heard":{"Drums":[]}})",
       "take isn\u2019t a song in parts. parts takes a clip of a library song placed with placeMusic."},
      {R"({"op":"parts","clipID":"b","heard":{"Drums":[]}})",
       "bass plays at another speed; place Tide again with placeMusic."},
      {R"({"op":"parts","clipID":"d"})",
       "heard is {part: [{start, end}]}: where each part plays, in cut seconds; [] for nowhere."},
      {R"({"op":"parts","clipID":"d","heard":{}})",
       "heard is {part: [{start, end}]}: where each part plays, in cut seconds; [] for nowhere."},
      {R"({"op":"parts","clipID":"d","heard":{"Drums":[]},"frames":-1})",
       "frames is how long a part takes to come in and go out, 0 or more."},
      {R"({"op":"parts","heard":{"Drums":[]}})", "clipID is required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
}

TEST_F(SongParts, PartsOutOfTimeFailTheBatch) {
  // A clip's start less its source start is where the song would begin: 2 for the drums. A bass
  // slipped by 1 s gives 1 and fails, while 0.00005 s is within what is allowed. At double speed
  // it begins in step but drifts. A bass from 30 to 50 never plays along with the others, so its
  // different offset doesn't matter.
  struct Case {
    const char* name;
    double bassStart, bassIn, bassSpeed;
    bool fails;
  } cases[] = {
      {"in time", 2, 0, 1, false},
      {"slipped", 2, 1, 1, true},
      {"within a ten-thousandth", 2, 0.00005, 1, false},
      {"faster", 2, 0, 2, true},
      {"apart in time", 30, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongFilm film;
    Clip& bass = film.clipAt("b");
    bass.start = sec(c.bassStart);
    bass.sourceRange.start = sec(c.bassIn);
    bass.speed = c.bassSpeed;
    if (!c.fails) {
      EXPECT_NO_THROW(film.work.checkSongs());
      continue;
    }
    // Catches the error as a value so that code and message can both be checked; "none" makes the
    // code check fail if nothing was thrown.
    KorvessanError e = [&] {
      try {
        film.work.checkSongs();
      } catch (const KorvessanError& error) {
        return error;
      }
      return KorvessanError("none", "");
    }();
    EXPECT_EQ(e.code(), "not_in_sync");
    // The vocals are out of time with the bass as well, but the message names one pair.
    EXPECT_EQ(e.message(),
              "That would put Tide\u2019s Drums out of time with its Bass at 00:02:00\u201300:22:00. A "
              "song\u2019s parts move and slip together (move or slip any of them), and parts says where "
              "each is heard.");
  }
}

TEST_F(SongParts, WhatCountsAsOnePlacedSong) {
  // A frozen sound, a clip without its asset and an asset of no song are no song parts.
  place("frozen", 0, 0, 0.04, 5, ClipKind::audio, "drums").hold = sec(1);
  place("lost", 0, 0, 1, 6, ClipKind::audio, "gone");
  place("plain", 0, 0, 1, 7, ClipKind::audio, "sound");
  work.project.assets[1].song = "";
  for (const char* id : {"frozen", "lost", "plain"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(work.song(clip(id)));
    // A clip that is no song part gives just itself, so a caller can use the result for any clip.
    EXPECT_EQ(work.withSong(work.clipIndex(id, "clipID")), std::vector<size_t>{work.clipIndex(id, "clipID")});
  }
  EXPECT_EQ(work.song(clip("d")), "Tide");

  // The parts in time and touching are one song; the same song placed again later is another.
  place("later", 22.02, 0, 5, 1, ClipKind::audio, "drums");
  place("again", 40, 0, 5, 1, ClipKind::audio, "drums");
  auto ids = [&](const std::string& of) {
    std::vector<std::string> out;
    for (size_t i : work.stretch(work.clipIndex(of, "clipID"))) out.push_back(work.clips()[i].id);
    return out;
  };
  // The clip called later starts only 0.02 s after the drums end, but it plays from the song's
  // beginning again, so it isn't part of this stretch.
  EXPECT_EQ(ids("b"), (std::vector<std::string>{"d", "b", "v"}));
  EXPECT_EQ(ids("again"), std::vector<std::string>{"again"});
  EXPECT_EQ(work.songLabel(clip("b"), 3), "Tide");
  // The count passed in picks the label: for several clips the song's name, for a single one the
  // clip's own.
  EXPECT_EQ(work.songLabel(clip("b"), 1), "bass");

  // A fitted song's pieces carry on from each other at their joins: one placed song.
  Clip& next = place("d2", 22, 10, 4, 1, ClipKind::audio, "drums");
  // The drums reach second 20 of the song at 22, and this piece goes on from second 10, so its
  // offset is 12 rather than 2. The joined mark is what lets it count as the same placing. It is
  // set before the next clip is placed, as that adds to the list this reference points into.
  next.joined = true;
  place("b2", 22, 10, 4, 2, ClipKind::audio, "bass").joined = true;
  EXPECT_EQ(ids("b2"), (std::vector<std::string>{"d", "b", "v", "d2", "b2"}));
}

}  // namespace
