/*
 * Checks what goes into an export package beside the timeline: the reduced project and looks used
 * to draw a render, the sound stems, and the file names. The films are built in memory and the
 * returned projects are inspected directly, so nothing is drawn or written.
 */
#include "InterchangeFilms.hpp"
#include "core/interchange/Package.hpp"

namespace korvessan::testing {
namespace {

TEST(InterchangePackage, RendersDrawPictureOnlyAndInSilence) {
  Clip loud = clip("loud", "a", 0, 0, 4);
  // A gain is set so the test can tell muting from replacing the override: the 6 dB must still be
  // there afterwards.
  loud.audioOverrides["1"].gainDB = 6;
  Project p = film({take("a", 20), take("song", 60, true, false)},
                   {loud, titleClip("t", 1, 2, 1), clip("up", "a", 0, 0, 1, 2),
                    clip("m", "song", 0, 0, 4, 0, ClipKind::audio), clip("gone", "", 3, 0, 1)});
  // Clips above the render's layer 1 and sound-only clips are left out. Time is no filter: "gone"
  // sits at 3 to 4 s, outside the render's 1 to 2 s, and still stays.
  Project drawn =
      Interchange::renderProject(p, p.sequences.front(), Interchange::Render{"render-1", 1, 2, 1, {"a title"}, "01"});
  const auto& clips = drawn.sequences.front().clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, "loud");
  EXPECT_TRUE(clips[0].audioOverrides.at("1").muted);
  EXPECT_EQ(clips[0].audioOverrides.at("1").gainDB, 6);
  EXPECT_EQ(clips[1].id, "t");
  EXPECT_EQ(clips[2].id, "gone");
  // A clip without an asset has no sound to mute, so it gains no override.
  EXPECT_TRUE(clips[2].audioOverrides.empty());
  EXPECT_EQ(drawn.assets, p.assets);

  LookContext looks;
  looks.look.film = LookSettings{"Warm", std::string("/looks/warm.cube"), 1, {}, {}, "director"};
  looks.look.scenes["scene-1"] = LookSettings{"Night", std::nullopt, 1, {}, {}, "editor"};
  looks.cameraLUTs["a"] = "/luts/log.cube";
  looks.sceneForAsset["a"] = "scene-1";
  auto drawnWith = Interchange::renderLooks(looks);
  ASSERT_TRUE(drawnWith);
  // Film and scene looks are taken out of the render while the camera LUTs stay in.
  EXPECT_FALSE(drawnWith->look.film);
  EXPECT_TRUE(drawnWith->look.scenes.empty());
  EXPECT_EQ(drawnWith->cameraLUTs, looks.cameraLUTs);
  EXPECT_FALSE(Interchange::renderLooks(std::nullopt));
}

TEST(InterchangePackage, Stems) {
  MediaAsset song = take("song", 60, true, false);
  song.song = "Theme";
  MediaAsset fx = take("fx", 60, true, false);
  // Its only override mutes it, so layer 3 must yield no "V4" stem.
  Clip mutedUp = clip("mutedUp", "a", 0, 0, 1, 3);
  mutedUp.audioOverrides["1"].muted = true;
  Project p = film({take("a", 20), song, fx},
                   {clip("story", "a", 0, 0, 4), clip("m1", "song", 0, 0, 4, 1, ClipKind::audio),
                    clip("m2", "fx", 0, 0, 4, 1, ClipKind::audio), clip("e", "fx", 0, 0, 1, 2, ClipKind::audio),
                    clip("s", "song", 0, 0, 1, 3, ClipKind::audio), clip("x", "fx", 0, 0, 1, 4, ClipKind::audio),
                    clip("up", "a", 0, 0, 1, 1), mutedUp, titleClip("t", 0, 1, 5)});
  std::vector<std::string> names;
  for (const auto& stem : Interchange::stems(p, p.sequences.front())) names.push_back(stem.name);
  // Numbers are the layer plus one. A layer with both a song and another sound is named Music. The
  // same effect asset gives Effects on layer 2 but Sound on layer 4, so the name depends on the
  // layer too.
  EXPECT_EQ(names, (std::vector<std::string>{"Mix", "A1 Dialogue", "A2 Music", "A3 Effects", "A4 Music", "A5 Sound",
                                             "V2 Sound"}));
  auto all = Interchange::stems(p, p.sequences.front());
  // The muted clip still counts in the mix, though it has no stem of its own.
  EXPECT_EQ(all[0].project.sequences.front().clips.size(), 8u);  // every clip but the title
  EXPECT_EQ(all[1].project.sequences.front().clips.size(), 1u);

  // Nothing heard on V1: no dialogue stem.
  Project quiet = film({take("a", 20, false)}, {clip("story", "a", 0, 0, 4)});
  // With nothing to hear the list is empty, without even a Mix.
  EXPECT_TRUE(Interchange::stems(quiet, quiet.sequences.front()).empty());
}

TEST(InterchangePackage, FileNames) {
  // Slashes and colons inside names become hyphens, so a name cannot add a folder; the slash after
  // "Renders" or "Sound" is the only separator.
  EXPECT_EQ(Interchange::renderFile(Interchange::Render{"render-1", 0, 1, 0, {}, "01 a/b:c 00-00-00"}),
            "Renders/01 a-b-c 00-00-00.mov");
  EXPECT_EQ(Interchange::stemFile("My: Film", "A1 Dialogue"), "Sound/My- Film – A1 Dialogue.wav");
  EXPECT_EQ(Interchange::timelineFile("Film", "Cut 1/2"), "Film – Cut 1-2.fcpxml");
}

}  // namespace
}  // namespace korvessan::testing
