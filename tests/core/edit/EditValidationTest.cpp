/*
 * Checks EditReducer::validate on its own, without running a batch. A table starts from a film
 * that passes, lets each case change it in place, and then expects either no error or an exact
 * code and message. Limits are mostly probed from both sides, with the last allowed value and one
 * just beyond it. Cases with two faults at once fix the order of the checks, since the first
 * problem found is the one reported.
 */
#include "core/edit/EditReducer.hpp"

#include "EditFixtures.hpp"

#include <functional>

namespace korvessan::testing::editvalidationtest {

namespace {

// The clips meet exactly: c1 fills 0–5 and c2 starts at 5. Starting c2 at 4.999 is therefore
// enough to make them overlap, and so is a hold of 6 on c1, because a frozen clip lasts as long as
// its hold and not as its source.
Project sound() {
  // c2 uses 5–10 of a take 10 s long, so its source ends right at the take's end. A duration of
  // 5.0000005 is still tolerated as rounding, while 5.001 is out of bounds.
  Project p = film({take("a", 10), take("still", 1)}, {clip("c1", "a", 0, 0, 5), clip("c2", "a", 5, 5, 10)});
  // The still is 1 s long, yet c2 may point at it with source 5–10, because an image has no end to
  // run past.
  p.assets[1].isImage = true;
  return p;
}

}  // namespace

TEST(EditValidation, FindsTheFirstProblemInOrder) {
  struct Case {
    const char* name;
    // Receives the film by reference and may leave it with more than one fault, which is how the
    // order of the checks is tested.
    std::function<void(Project&)> spoil;
    const char* code;  // empty: the film passes
    std::string message;
  } cases[] = {
      {"sound film", [](Project&) {}, "", ""},
      {"schema 2 before assets",
       [](Project& p) {
         // Both the schema and the asset are wrong here; the schema has to be reported.
         p.schemaVersion = 2;
         p.assets[0].duration = sec(0);
       },
       "unsupported_project", "Unsupported project format."},
      {"asset of no length", [](Project& p) { p.assets[0].duration = sec(0); }, "invalid_asset",
       "Asset duration must be positive."},
      {"asset stream too loud", [](Project& p) { p.assets[0].audio[0].settings.gainDB = 25; }, "invalid_audio",
       "Audio settings are outside supported ranges."},
      {"odd height", [](Project& p) { p.sequences[0].height = 1081; }, "invalid_format",
       "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120."},
      {"16 by 16 at 1",
       [](Project& p) {
         // The smallest canvas and the lowest frame rate are themselves allowed. The half fps case
         // further down fails because 1/2 is below 1.
         p.sequences[0].width = 16;
         p.sequences[0].height = 16;
         p.sequences[0].frameRate = FrameRate(1, 1);
       },
       "", ""},
      {"8K",
       [](Project& p) {
         // The largest allowed width; 7682 in the next case is even too, so it fails on size
         // alone.
         p.sequences[0].width = 7680;
         p.sequences[0].height = 4320;
       },
       "", ""},
      {"too wide", [](Project& p) { p.sequences[0].width = 7682; }, "invalid_format",
       "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120."},
      {"23.976", [](Project& p) { p.sequences[0].frameRate = FrameRate(24000, 1001); }, "", ""},
      {"121 fps", [](Project& p) { p.sequences[0].frameRate = FrameRate(121, 1); }, "invalid_format",
       "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120."},
      {"half fps", [](Project& p) { p.sequences[0].frameRate = FrameRate(1, 2); }, "invalid_format",
       "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120."},
      {"no denominator", [](Project& p) { p.sequences[0].frameRate = FrameRate(30, 0); }, "invalid_format",
       "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120."},
      {"same id twice before a bad clip",
       [](Project& p) {
         // The second clip now has both a repeated ID and an impossible speed. The repeated ID
         // wins, so IDs are compared before this clip's values are looked at.
         p.sequences[0].clips[1].id = "c1";
         p.sequences[0].clips[1].speed = 0;
       },
       "duplicate_clip_id", "Clip IDs must be unique within a sequence."},
      {"speed 0.1 and 8",
       [](Project& p) {
         // Both ends of the speed range are allowed; 8.01 and 0.09 below fall just outside it.
         p.sequences[0].clips[0].speed = 8;
         p.sequences[0].clips[1].speed = 0.1;
         p.sequences[0].clips[1].sourceRange = span(5, 5.1);
       },
       "", ""},
      {"speed 0.09", [](Project& p) { p.sequences[0].clips[0].speed = 0.09; }, "invalid_clip",
       "Invalid clip range, speed, or layer."},
      {"speed 8.01", [](Project& p) { p.sequences[0].clips[0].speed = 8.01; }, "invalid_clip",
       "Invalid clip range, speed, or layer."},
      {"layer 1000", [](Project& p) { p.sequences[0].clips[0].layer = 1000; }, "", ""},
      {"layer 1001", [](Project& p) { p.sequences[0].clips[0].layer = 1001; }, "invalid_clip",
       "Invalid clip range, speed, or layer."},
      {"layer -1", [](Project& p) { p.sequences[0].clips[0].layer = -1; }, "invalid_clip",
       "Invalid clip range, speed, or layer."},
      {"start before zero", [](Project& p) { p.sequences[0].clips[0].start = sec(-1); }, "invalid_clip",
       "Invalid clip range, speed, or layer."},
      {"freeze of no length", [](Project& p) { p.sequences[0].clips[0].hold = sec(0); }, "invalid_clip",
       "A freeze needs a length."},
      {"source a hair past the end", [](Project& p) { p.sequences[0].clips[1].sourceRange.duration = sec(5.0000005); },
       "", ""},
      {"source past the end", [](Project& p) { p.sequences[0].clips[1].sourceRange.duration = sec(5.001); },
       "source_out_of_bounds", "c2 extends past the source duration."},
      {"image never out of bounds", [](Project& p) { p.sequences[0].clips[1].assetID = "still"; }, "", ""},
      {"unknown asset", [](Project& p) { p.sequences[0].clips[1].assetID = "zz"; }, "asset_not_found",
       "Asset zz not found."},
      {"title without asset",
       [](Project& p) {
         // A title makes its own picture and needs no asset. The next case takes the asset away
         // but leaves the kind alone, and that is refused.
         p.sequences[0].clips[1].assetID.reset();
         p.sequences[0].clips[1].kind = ClipKind::title;
       },
       "", ""},
      {"video without asset", [](Project& p) { p.sequences[0].clips[1].assetID.reset(); }, "missing_asset",
       "A media clip must reference an asset."},
      {"contrast below 0", [](Project& p) { p.sequences[0].clips[0].grade.contrast = -0.1; }, "invalid_grade",
       "Color values are outside supported ranges."},
      {"saturation 3.5", [](Project& p) { p.sequences[0].clips[0].grade.saturation = 3.5; }, "invalid_grade",
       "Color values are outside supported ranges."},
      {"scale 0.04", [](Project& p) { p.sequences[0].clips[0].framing.scale = 0.04; }, "invalid_framing",
       "Framing values are outside supported ranges."},
      {"opacity 1.2", [](Project& p) { p.sequences[0].clips[0].framing.opacity = 1.2; }, "invalid_framing",
       "Framing values are outside supported ranges."},
      {"override fade too long",
       [](Project& p) {
         // An override on a clip is held to the audio limits too and gives the same error as a
         // stream of the asset. The clip's own fadeIn, tested further down, is a different field
         // and reports invalid_clip.
         AudioSettings s;
         s.fadeIn = 121;
         p.sequences[0].clips[0].audioOverrides["1"] = s;
       },
       "invalid_audio", "Audio settings are outside supported ranges."},
      {"sound lead may be negative", [](Project& p) { p.sequences[0].clips[0].soundLead = -0.5; }, "", ""},
      {"fade-in below 0", [](Project& p) { p.sequences[0].clips[0].fadeIn = -1; }, "invalid_clip",
       "c1 has sound or blend settings outside supported ranges."},
      {"darken blend", [](Project& p) { p.sequences[0].clips[0].blend = "darken"; }, "invalid_clip",
       "c1 has sound or blend settings outside supported ranges."},
      {"dissolve of 0 frames",
       [](Project& p) {
         // The four values are type, frames, before and after. The type is a known one here, so
         // it's the length of 0 frames that is refused.
         p.sequences[0].clips[1].transition = ClipTransition{"dissolve", 0, 0.2, 0.2};
       },
       "invalid_clip", "Invalid transition on c2."},
      {"shader push without source",
       [](Project& p) {
         // The length is fine this time; a push is refused because it comes without its shader
         // source.
         p.sequences[0].clips[1].transition = ClipTransition{"push", 12, 0.2, 0.2};
       },
       "invalid_clip", "Invalid transition on c2."},
      {"unknown transition",
       [](Project& p) {
         p.sequences[0].clips[1].transition = ClipTransition{"fold", 12, 0.2, 0.2};
       },
       "invalid_clip", "Invalid transition on c2."},
      {"title over video on one layer",
       [](Project& p) {
         // The title runs from 4 to 6 on layer 0, across the end of c1 and the start of c2, and
         // still passes: a title doesn't count as overlapping the footage on its layer.
         Clip t = clip("t", "", 4, 0, 2, 0, ClipKind::title);
         p.sequences[0].clips.push_back(t);
       },
       "", ""},
      {"a thousandth too early", [](Project& p) { p.sequences[0].clips[1].start = sec(4.999); }, "overlap",
       "c1 and c2 would overlap on V1. Put one on another track."},
      {"freeze uses its hold", [](Project& p) { p.sequences[0].clips[0].hold = sec(6); }, "overlap",
       "c1 and c2 would overlap on V1. Put one on another track."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case, since spoil changes the film and the faults would otherwise pile
    // up.
    Project p = sound();
    c.spoil(p);
    // Turned into a std::string because comparing two char pointers would compare addresses, not
    // text.
    if (std::string(c.code).empty()) {
      EXPECT_NO_THROW(EditReducer::validate(p));
      continue;
    }
    KorvessanError e = thrown([&] { EditReducer::validate(p); });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    // Validation called directly knows of no operation, so it leaves the index unset; the errors
    // from a batch do carry one.
    EXPECT_FALSE(e.index);
  }
}

}  // namespace korvessan::testing::editvalidationtest
