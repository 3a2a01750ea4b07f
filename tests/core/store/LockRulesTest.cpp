/*
 * Runs LockRules::check on a small film before and after an edit and compares the refusal text
 * with the expected one. Film holds the unedited project, its scenes and takes, and the lock
 * state; a test sets a lock there and passes a table of cases to run(). Each case edits a fresh
 * copy of the project, so cases don't affect one another. An empty string means that the edit was
 * let through. The picture lock guards timing, while the scene lock guards the clips of that
 * scene's takes wherever they sit in time.
 */
#include "core/model/Project.hpp"
#include "core/store/LockRules.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::lockrulestest {

namespace {

// The range is given by its ends, so source 10 and length 3 cover seconds 10 to 13. The id is also
// used as the clip's name.
Clip clip(const std::string& id, ClipKind kind, int64_t layer, double at, double source, double length,
          std::optional<std::string> asset) {
  return Clip(id, asset, id, kind, layer, MediaTime::fromSeconds(at), MediaRange::fromSeconds(source, source + length),
              1.0);
}

// V1: an opening, scene 3 in two takes, a closing shot; A1 sound; V2 a title,
// a graphic and a plain video clip; A2 music.
struct Film {
  Project before{"Film"};
  Dailies dailies;
  DirectingState state;

  Film() {
    MediaAsset graphic;
    graphic.id = "graphic-1";
    graphic.graphic = "Lower third";
    MediaAsset broll;
    broll.id = "broll";
    // The order counts: a picture lock case reaches broll as assets[1].
    before.assets = {graphic, broll};
    // Cases rely on these positions too: k1 is at index 1 for the delete case, and music is last
    // so that pop_back removes it.
    before.sequences[0].clips = {clip("open", ClipKind::video, 0, 0, 0, 4, "take-a"),
                                 clip("k1", ClipKind::video, 0, 4, 10, 3, "take-k1"),
                                 clip("k2", ClipKind::video, 0, 7, 20, 3, "take-k2"),
                                 clip("close", ClipKind::video, 0, 10, 0, 2, "take-z"),
                                 clip("sound", ClipKind::audio, 0, 0, 0, 12, "take-s"),
                                 clip("title", ClipKind::title, 1, 1, 0, 2, std::nullopt),
                                 clip("lower", ClipKind::video, 1, 2, 0, 2, "graphic-1"),
                                 clip("over", ClipKind::video, 1, 5, 0, 2, "broll"),
                                 clip("music", ClipKind::audio, 1, 0, 0, 12, "song")};
    // The tests lock scene-3 as scenes[0].
    dailies.scenes = {DailiesScene{"scene-3", 3, "Kitchen", false}, DailiesScene{"scene-1", 1, "Street", false}};
    for (const char* take : {"take-k1", "take-k2"}) {
      dailies.takes[take] = dailies.take(take);  // not logged: locked all the same
      dailies.takes[take].sceneID = "scene-3";
    }
    dailies.takes["take-a"] = TakeInfo("take-a");
    dailies.takes["take-a"].sceneID = "scene-1";
  }

  static Clip& find(Project& p, const std::string& id) {
    for (Clip& c : p.sequences[0].clips)
      if (c.id == id) return c;
    // A mistyped id ends the test here instead of leaving an edit that changes nothing and seems
    // to pass.
    throw std::runtime_error(id);
  }

  // The refusal of `change`, or "" when the rules let it through.
  std::string refusal(const std::function<void(Project&)>& change) {
    // `before` stays as it was, so one Film serves a whole table of cases.
    Project after = before;
    change(after);
    try {
      LockRules::check(before, after, dailies, state);
    } catch (const KorvessanError& e) {
      EXPECT_FALSE(e.index.has_value());
      return e.code() + ": " + e.message();
    }
    return "";
  }
};

const std::string timing =
    "picture_locked: Picture is locked. Finishing can change color, sound and the graphics over the picture, not "
    "timing.";
const std::string removed = "picture_locked: Picture is locked. Unlock it from the Film menu to change the edit.";
// The scene is named by its number and name, 3 and Kitchen.
const std::string kitchen = "scene_locked: 3 Kitchen is locked. The director has to unlock it first.";

struct Case {
  const char* name;
  std::function<void(Project&)> change;
  std::string refusal;
};

void run(Film& film, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(film.refusal(c.change), c.refusal);
  }
}

// Takes a copy and moves only its place on the timeline; the source range stays, and the caller
// assigns the result back.
Clip shifted(Clip c, double by) {
  c.start = c.start + MediaTime::fromSeconds(by);
  return c;
}

}  // namespace

TEST(LockRules, NothingLockedPassesEverything) {
  Film film;
  // Even dropping every sequence passes, so without a lock nothing is compared.
  EXPECT_EQ(film.refusal([](Project& p) { p.sequences.clear(); }), "");
}

TEST(LockRules, PictureLock) {
  Film film;
  film.state.pictureLocked = true;
  const double frame = 1.0 / 30;
  // V1 clips, sound on both tracks and plain V2 video are all held in place, down to one frame.
  // Titles and graphics are free on V2, but a title added on V1 is refused. Equal times pass
  // however they are written, while a new id on an otherwise equal clip counts as a change.
  run(film,
      {
          {"grade and gain", [](Project& p) { Film::find(p, "open").framing.opacity = 0.5; }, ""},
          {"move V1 by a frame", [&](Project& p) { Film::find(p, "open") = shifted(Film::find(p, "open"), frame); },
           timing},
          {"move A1 sound", [&](Project& p) { Film::find(p, "sound") = shifted(Film::find(p, "sound"), 1); }, timing},
          {"move A2 music", [&](Project& p) { Film::find(p, "music") = shifted(Film::find(p, "music"), 1); }, timing},
          {"remove A2 music", [](Project& p) { p.sequences[0].clips.pop_back(); }, timing},
          {"move a V2 title", [&](Project& p) { Film::find(p, "title") = shifted(Film::find(p, "title"), 3); }, ""},
          {"move a V2 graphic", [&](Project& p) { Film::find(p, "lower") = shifted(Film::find(p, "lower"), 3); }, ""},
          {"add a V2 title",
           [](Project& p) { p.sequences[0].clips.push_back(clip("t2", ClipKind::title, 1, 8, 0, 1, std::nullopt)); },
           ""},
          {"add a V1 title",
           [](Project& p) { p.sequences[0].clips.push_back(clip("t2", ClipKind::title, 0, 12, 0, 1, std::nullopt)); },
           timing},
          {"move plain V2 video", [&](Project& p) { Film::find(p, "over") = shifted(Film::find(p, "over"), 1); },
           timing},
          {"same start written another way",
           [](Project& p) { Film::find(p, "k1").sourceRange.start = MediaTime(10, 1); }, ""},
          {"same clip under a new id", [](Project& p) { Film::find(p, "close").id = "close-2"; }, timing},
          {"remove a sequence", [](Project& p) { p.sequences.clear(); }, removed},
          {"add a sequence",
           [](Project& p) {
             p.sequences.push_back(p.sequences[0]);
             // The copy needs its own id to count as a new sequence; the original is still there
             // with its clips in place.
             p.sequences.back().id = "s2";
           },
           ""},
          // Only graphics that were graphics before, or are new, are exempt.
          {"turn V2 video into a graphic and move it",
           [&](Project& p) {
             // broll was no graphic before the edit, so marking it as one in the same edit doesn't
             // free the clip, and its move from 5 to 6 is refused.
             p.assets[1].graphic = "Sneaky";
             Film::find(p, "over") = shifted(Film::find(p, "over"), 1);
           },
           timing},
          // Clips are found by id with a later one of that id standing for an earlier one.
          {"a later title under a picture clip's id",
           [](Project& p) { p.sequences[0].clips.push_back(clip("open", ClipKind::title, 1, 8, 0, 1, std::nullopt)); },
           timing},
          {"a new graphic over the picture",
           [](Project& p) {
             MediaAsset g;
             g.id = "graphic-2";
             g.graphic = "Card";
             p.assets.push_back(g);
             // The asset is new in this edit, so its clip counts as a graphic and may lie over the
             // picture.
             p.sequences[0].clips.push_back(clip("card", ClipKind::video, 1, 3, 0, 1, "graphic-2"));
           },
           ""},
      });
  // The fields are asset, start, source start, source length, speed and layer. Times and speed
  // always show a decimal, as in 10.0, but the layer is a plain integer. Framing has no part in
  // it, which is why the opacity case above passes.
  EXPECT_EQ(LockRules::timingKey(clip("c", ClipKind::video, 0, 2.5, 10, 4, "asset-1")), "asset-1|2.5|10.0|4.0|1.0|0");
}

TEST(LockRules, SceneLock) {
  Film film;
  film.dailies.scenes[0].locked = true;
  // What a clip shows is fixed, but not when it plays. Scale is guarded while effects are not.
  // Deleting one locked clip is refused, yet removing its whole sequence passes, and so does
  // another clip of a locked take.
  run(film,
      {
          {"slide the scene later",
           [](Project& p) {
             // Both clips move by 5 seconds, k1 from 4 to 9 and k2 from 7 to 12.
             for (const char* id : {"k1", "k2"}) Film::find(p, id) = shifted(Film::find(p, id), 5);
           },
           ""},
          {"grade a locked clip", [](Project& p) { Film::find(p, "k1").effects.emplace(); }, ""},
          {"trim", [](Project& p) { Film::find(p, "k1").sourceRange.duration = MediaTime::fromSeconds(2); }, kitchen},
          {"speed", [](Project& p) { Film::find(p, "k2").speed = 2; }, kitchen},
          {"scale", [](Project& p) { Film::find(p, "k2").framing.scale = 1.2; }, kitchen},
          {"to V2", [](Project& p) { Film::find(p, "k1").layer = 1; }, kitchen},
          {"delete", [](Project& p) { p.sequences[0].clips.erase(p.sequences[0].clips.begin() + 1); }, kitchen},
          {"a second clip of a locked take",
           [](Project& p) { p.sequences[0].clips.push_back(clip("k3", ClipKind::video, 0, 12, 30, 1, "take-k1")); },
           ""},
          {"remove the whole sequence", [](Project& p) { p.sequences.clear(); }, ""},
          {"an unlocked scene's clip", [](Project& p) { Film::find(p, "open").speed = 2; }, ""},
      });
  // A take whose record sits under another key: its scene can't be found.
  film.dailies.takes.erase("take-k1");
  film.dailies.takes["odd"] = TakeInfo("take-k1");
  // The record still says take-k1, and that is enough to keep the clip locked. Only the lookup of
  // the scene for the message goes by the map key, so the text falls back to "That scene".
  film.dailies.takes["odd"].sceneID = "scene-3";
  EXPECT_EQ(film.refusal([](Project& p) { Film::find(p, "k1").speed = 2; }),
            "scene_locked: That scene is locked. The director has to unlock it first.");

  // A locked clip whose source time can't be compared never passes.
  Film invalid;
  invalid.dailies.scenes[0].locked = true;
  // 0/0 is not a time, so the start doesn't match even itself and an edit that does nothing is
  // refused.
  Film::find(invalid.before, "k1").sourceRange.start = MediaTime(0, 0);
  EXPECT_EQ(invalid.refusal([](Project&) {}), kitchen);
}

TEST(LockRules, PictureBeforeSceneInOneSequence) {
  Film film;
  film.state.pictureLocked = true;
  film.dailies.scenes[0].locked = true;
  // Doubling the speed breaks both locks, and the picture's refusal is the one reported.
  EXPECT_EQ(film.refusal([](Project& p) { Film::find(p, "k1").speed = 2; }), timing);
  // Scale isn't part of the timing, so the picture lock lets it through and the scene lock refuses
  // it.
  EXPECT_EQ(film.refusal([](Project& p) { Film::find(p, "k1").framing.scale = 2; }), kitchen);
}

}  // namespace korvessan::lockrulestest
