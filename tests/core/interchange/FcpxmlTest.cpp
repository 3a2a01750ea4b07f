/*
 * Exports small films to FCPXML and inspects the result with the external program xmllint, which
 * must be installed for these tests to pass. An Export gathers the inputs, plans the cut and
 * produces the text; a Timeline writes that text to a file, validates it against the DTD and
 * answers XPath queries. Times in the document are fractions of a second, so expected values are
 * strings such as "49/24s". No media is drawn: planned renders simply get a path.
 */
#include "InterchangeFilms.hpp"
#include "Programs.hpp"
#include "core/interchange/Fcpxml.hpp"
#include "support/TestFolder.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

// The build has to define KORVESSAN_SOURCE_DIR as a string literal, since the path to the DTD
// starts there.
const std::string dtd = std::string(KORVESSAN_SOURCE_DIR) + "/tests/core/interchange/fcpxml.dtd";

// A timeline file of the text, checked by xmllint against our DTD.
class Timeline {
public:
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before
  // xmllint opens the file. It writes text_ because the parameter has already been moved from.
  explicit Timeline(std::string text) : text_(std::move(text)) {
    std::ofstream(folder_ / "timeline.fcpxml", std::ios::binary) << text_;
  }
  std::string path() const { return (folder_ / "timeline.fcpxml").string(); }
  const std::string& text() const { return text_; }
  // Checks for well-formed XML first and the DTD second, so a failure shows which of the two rules
  // broke. Both are EXPECT checks, so the test carries on afterwards.
  void valid() const {
    ProgramResult plain = runProgram({"xmllint", "--noout", path()});
    EXPECT_EQ(plain.status, 0) << plain.output;
    ProgramResult checked = runProgram({"xmllint", "--noout", "--dtdvalid", dtd, path()});
    EXPECT_EQ(checked.status, 0) << checked.output << text_;
  }
  // Returns an empty string when xmllint fails, so a bad expression looks the same as an empty
  // result. Compare with a non-empty value where that difference matters.
  std::string xpath(const std::string& expression) const {
    ProgramResult r = runProgram({"xmllint", "--xpath", expression, path()});
    if (r.status != 0) return "";
    while (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r.output;
  }
  // The values of one attribute over the nodes an expression finds.
  std::vector<std::string> values(const std::string& expression, const std::string& name) const {
    // xmllint prints matched attributes as name="value", so the loop takes what lies between the
    // key and the next quote. Values stay in their escaped form.
    std::string out = xpath(expression + "/@" + name);
    std::vector<std::string> list;
    std::string key = name + "=\"";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at)) {
      at += key.size();
      size_t end = out.find('"', at);
      list.push_back(out.substr(at, end - at));
      // The next search starts at the closing quote, so text inside a value already read cannot
      // match again.
      at = end;
    }
    return list;
  }

private:
  TestFolder folder_;
  std::string text_;
};

// "49/24s" as a count of frames at `fps`.
int64_t framesOf(const std::string& text, int64_t fps) {
  // Drops the trailing "s"; text without a slash is whole seconds, so "9s" at 24 fps gives 216.
  std::string number = text.substr(0, text.size() - 1);
  size_t slash = number.find('/');
  int64_t n = std::stoll(number.substr(0, slash)),
          d = slash == std::string::npos ? 1 : std::stoll(number.substr(slash + 1));
  // Multiplying before dividing keeps "49/24s" at exactly 49 frames, where 49 / 24 first would
  // truncate to 2 seconds and give 48. A time that falls between frames is rounded down.
  return n * fps / d;
}

struct Export {
  Project project;
  Dailies dailies;
  std::vector<ReviewComment> notes;
  std::optional<LookContext> looks;

  // Exports the first sequence, so the project must have one. The plan comes first because its
  // renders supply the ids and names that the path map needs.
  std::string text(const std::map<std::string, Interchange::SourceFacts>& sources = {}) const {
    const Sequence& s = project.sequences.front();
    Interchange::Plan plan = Interchange::plan(project, s, looks, dailies);
    std::map<std::string, std::string> rendered;
    // The space in the folder name is deliberate input: the document has to write it as %20 in the
    // file URL.
    for (const auto& r : plan.renders) rendered[r.id] = "/hand off/Renders/" + r.name + ".mov";
    return Interchange::fcpxml({project, s, "Film", "Cut 1", dailies, notes, plan, rendered, sources});
  }
};

// A cut at 24 fps: two takes joined by a dissolve, a title over them, a fast
// clip, a still on V2, music under it all, a scene and a note.
Export richCut() {
  MediaAsset a = take("a", 20);
  a.video = {VideoStream(0, 1920, 1080, 24)};
  MediaAsset b = take("b", 20);
  // 25 fps differs from the sequence's 24, which forces a second format into the resources.
  b.video = {VideoStream(0, 1280, 720, 25)};
  // The ampersand has to be escaped in the XML for the document to parse at all.
  b.name = "B roll & more";
  MediaAsset still = take("still", 0, false);
  still.video = {VideoStream(0, 1000, 800, 0)};
  still.isImage = true;
  MediaAsset song = take("song", 60, true, false);
  song.song = "Theme";
  Clip c1 = clip("c1", "a", 0, 0, 2);
  // The numbers are the timeline start, then the source start and source end, so this clip lasts
  // 49 frames and the next begins at 2 + 49/24 s.
  Clip c2 = clip("c2", "b", 2, 1, 1 + 49.0 / 24);
  // Twelve frames at 24 fps, a quarter of a second on either side of the edit at 2 s: the
  // transition runs from 7/4 s for 1/2 s.
  c2.transition = ClipTransition("dissolve", 12, 0.25, 0.25);
  Clip fast = clip("fast", "a", 2 + 49.0 / 24, 4, 8);
  // Four seconds of source at double speed take up two seconds of the timeline.
  fast.speed = 2;
  Clip picture = clip("pic", "still", 1, 0, 1, 1);
  Clip music = clip("music", "song", 0, 0, 9, 1, ClipKind::audio);
  music.fadeOut = 1;
  Project p = film({a, b, still, song}, {c1, c2, fast, titleClip("t", 4.5, 5, 2), picture, music});
  p.name = "Film";
  Sequence& s = p.sequences.front();
  s.frameRate = FrameRate(24, 1);
  Export e{p, Dailies(), {}, std::nullopt};
  e.dailies.scenes = {DailiesScene{"scene-1", 12, "Kitchen", false}};
  // The slate and take number give this asset's clips the name "12A 3" in the document. The take
  // of "b" has neither, so its clip is found as "c2".
  e.dailies.takes["a"] = TakeInfo(std::string("scene-1"), std::string("12A"), std::string("3"));
  e.dailies.takes["b"] = TakeInfo(std::string("scene-1"), std::nullopt, std::nullopt);
  ReviewComment note;
  note.id = "feedback-1";
  note.sequenceID = s.id;
  note.editRevision = p.editRevision;
  note.scope = "range";
  note.range = span(1, 2);
  note.number = 1;
  // Three cases in one text: the line break must become &#10;, the control character, which XML
  // 1.0 forbids, must vanish, and the quotes must be escaped.
  note.text = std::string("Tighten\nthis\x01 \"here\"");
  e.notes.push_back(note);
  // The draft and the outside note are copies that differ only in number and in the one property
  // under test, so a missing marker can be blamed on that property.
  ReviewComment draft = note;
  draft.number = 2;
  draft.noteState = NoteState::draft;
  e.notes.push_back(draft);
  ReviewComment outside = note;
  outside.number = 3;
  outside.authorRole = "outside";
  e.notes.push_back(outside);
  return e;
}

TEST(InterchangeFcpxml, DocumentHoldsTogether) {
  Export e = richCut();
  Timeline timeline(e.text());
  timeline.valid();
  const std::string& text = timeline.text();
  EXPECT_TRUE(
      text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.10\">"))
      << text.substr(0, 120);

  // r1 is the sequence's format; the 25 fps take gets a format of its own.
  EXPECT_EQ(timeline.xpath("string(//sequence/@format)"), "r1");
  EXPECT_EQ(timeline.xpath("string(/fcpxml/resources/format[1]/@id)"), "r1");
  EXPECT_EQ(timeline.xpath("string(/fcpxml/resources/format[1]/@frameDuration)"), "1/24s");
  // The expression is XPath and not XML, so the ampersand is written plainly and is compared with
  // the parsed name.
  EXPECT_EQ(timeline.xpath("string(//asset[@name='B roll & more']/@format)"),
            timeline.xpath("string(//format[@frameDuration='1/25s']/@id)"));
  EXPECT_EQ(timeline.xpath("string(//asset[@name='a']/@format)"), "r1");
  EXPECT_EQ(timeline.xpath("string(//project/@name)"), "Film – Cut 1");

  // The spine covers every frame from 0 to the end, with no hole.
  const std::string end = timeline.xpath("string(//sequence/@duration)");
  // Stops here because framesOf would throw on an empty string.
  ASSERT_FALSE(end.empty());
  // Transitions overlap the items beside them and take no time of their own on the spine, so
  // counting them would break the running total.
  std::vector<std::string> offsets = timeline.values("//spine/*[not(self::transition)]", "offset");
  std::vector<std::string> durations = timeline.values("//spine/*[not(self::transition)]", "duration");
  ASSERT_EQ(offsets.size(), durations.size());
  int64_t cursor = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(framesOf(offsets[i], 24), cursor) << i;
    cursor += framesOf(durations[i], 24);
  }
  EXPECT_EQ(cursor, framesOf(end, 24));
  // The picture ends at frame 145 (48 + 49 + 48), so the spine must also fill the remaining 71
  // frames under the music.
  EXPECT_EQ(framesOf(end, 24), 216);  // the music's 9 s

  // 49 frames at 24 fps; the dissolve lands across the edit at 2 s.
  EXPECT_EQ(timeline.xpath("string(//spine/asset-clip[@name='c2']/@duration)"), "49/24s");
  EXPECT_EQ(timeline.xpath("string(//spine/transition/@offset)"), "7/4s");
  EXPECT_EQ(timeline.xpath("string(//spine/transition/@duration)"), "1/2s");
  EXPECT_EQ(timeline.xpath("string(//spine/transition/filter-video/@ref)"), timeline.xpath("string(//effect/@id)"));

  // The fast clip: local start at half its source start, and a time map.
  EXPECT_EQ(timeline.xpath("string(//spine/asset-clip[@name='12A 3'][2]/@start)"), "2s");
  EXPECT_EQ(timeline.values("//spine/asset-clip[@name='12A 3'][2]/timeMap/timept", "time"),
            (std::vector<std::string>{"0s", "10s"}));

  // The title went to a render on V1; the still hangs on the spine as a video.
  EXPECT_EQ(timeline.xpath("string(//spine/asset-clip[@name='01 Title 00-04-12']/@start)"), "0s");
  EXPECT_EQ(timeline.xpath("string(//asset[@name='01 Title 00-04-12']/media-rep/@src)"),
            "file:///hand%20off/Renders/01%20Title%2000-04-12.mov");
  EXPECT_EQ(timeline.xpath("string(//video/@lane)"), "1");
  EXPECT_EQ(timeline.xpath("string(//asset[@name='still']/@duration)"), "0s");

  // Sound: the dissolved clips' sound on its own, the music on its own lane.
  EXPECT_EQ(timeline.xpath("string(//asset-clip[@srcEnable='audio'][1]/@audioRole)"), "dialogue");
  EXPECT_EQ(timeline.xpath("string(//asset-clip[@name='music']/@audioRole)"), "music");
  EXPECT_EQ(timeline.xpath("string(//asset-clip[@name='music']/adjust-volume/param/fadeOut/@duration)"), "1s");

  // One scene marker for the run of scene 12, one note marker; the draft and
  // the outside note that was not taken on get none.
  EXPECT_EQ(timeline.values("//marker", "value"), (std::vector<std::string>{"Scene 12: Kitchen", "Note 1"}));
  EXPECT_NE(text.find("note=\"Tighten&#10;this &quot;here&quot;\""), std::string::npos) << text;
  EXPECT_EQ(timeline.xpath("string(//marker[@value='Note 1']/@duration)"), "1s");
}

TEST(InterchangeFcpxml, SourceStartsComeFromTheirFacts) {
  Export e = richCut();
  // The facts are keyed by asset id and give the second at which a source starts. Clip starts
  // shift with it: the first clip uses its source from 0, so it starts at 3600s.
  Timeline timeline(e.text({{"a", Interchange::SourceFacts{3600}}, {"song", Interchange::SourceFacts{3600}}}));
  timeline.valid();
  EXPECT_EQ(timeline.xpath("string(//asset[@name='a']/@start)"), "3600s");
  EXPECT_EQ(timeline.xpath("string(//asset[@name='song']/@start)"), "3600s");
  EXPECT_EQ(timeline.xpath("string(//spine/asset-clip[@name='12A 3'][1]/@start)"), "3600s");
}

TEST(InterchangeFcpxml, SoundOnlyCutHangsOnOneGap) {
  MediaAsset song = take("song", 60, true, false);
  // m1 and m2 share a layer but overlap from 2 to 4 s, so they need separate lanes. The clip on
  // layer 0 takes the first lane, although it starts after m1. With no picture, one gap of 6 s, up
  // to the end of m2, carries them.
  Project p =
      film({song}, {clip("m1", "song", 0, 0, 4, 1, ClipKind::audio), clip("m2", "song", 2, 0, 4, 1, ClipKind::audio),
                    clip("v", "song", 1, 0, 1, 0, ClipKind::audio)});
  Export e{p, Dailies(), {}, std::nullopt};
  Timeline timeline(e.text());
  timeline.valid();
  EXPECT_EQ(timeline.xpath("count(//spine/*)"), "1");
  EXPECT_EQ(timeline.xpath("string(//spine/gap/@duration)"), "6s");
  EXPECT_EQ(timeline.values("//gap/asset-clip", "lane"), (std::vector<std::string>{"-1", "-2", "-3"}));
  EXPECT_EQ(timeline.values("//gap/asset-clip", "name"), (std::vector<std::string>{"v", "m1", "m2"}));
}

TEST(InterchangeFcpxml, Adjustments) {
  struct Case {
    const char* what;
    std::function<void(Clip&)> change;
    std::string expression, expected;
  };
  ClipEffect keyedX("fx-1", "transform", {});
  // Only x is animated, and y has no keys, yet the document must hold a single position parameter.
  keyedX.keys = std::map<std::string, std::vector<Keyframe>>{{"x", {Keyframe(0, 0), Keyframe(1, 0.1)}}};
  // Offsets and crops are measured with the frame height as 100, so a 16:9 frame is 177.778 wide
  // and 0.1 of it is 17.7778. A gain of -0.004 dB counts as none while -0.006 is written, and -120
  // is held at -96. The neutral case guards against adjustments that appear without a change.
  const std::vector<Case> cases = {
      {"neutral", [](Clip&) {}, "count(//spine/asset-clip/*)", "0"},
      {"scale", [](Clip& c) { c.framing.scale = 1.5; }, "string(//adjust-transform/@scale)", "1.5 1.5"},
      {"offset", [](Clip& c) { c.framing.offsetX = 0.1; }, "string(//adjust-transform/@position)", "17.7778 0"},
      {"crop",
       [](Clip& c) {
         c.effects = std::vector<ClipEffect>{ClipEffect("fx", "transform", {{"crop", {{"l", 0.1}}}})};
       },
       "string(//trim-rect/@left)", "17.7778"},
      {"keyed x only", [&](Clip& c) { c.effects = std::vector<ClipEffect>{keyedX}; },
       "concat(count(//adjust-transform/param), ' ', //adjust-transform/param/@name)", "1 position"},
      {"fill", [](Clip& c) { c.framing.fit = false; }, "string(//adjust-conform/@type)", "fill"},
      {"screen blend", [](Clip& c) { c.blend = "screen"; }, "concat(//adjust-blend/@amount, ' ', //adjust-blend/@mode)",
       "1 10"},
      {"quiet gain", [](Clip& c) { c.gainDB = -0.004; }, "count(//adjust-volume)", "0"},
      {"small gain", [](Clip& c) { c.gainDB = -0.006; }, "string(//adjust-volume/@amount)", "-0.006dB"},
      {"floor", [](Clip& c) { c.gainDB = -120; }, "string(//adjust-volume/@amount)", "-96dB"},
      {"fades held to half",
       [](Clip& c) {
         // Two fades of 2 s cannot fit a clip of 1 s, so each is held to half its length.
         c.fadeIn = 2;
         c.fadeOut = 2;
       },
       "concat(//fadeIn/@duration, ' ', //fadeOut/@duration)", "1/2s 1/2s"},
      {"inner gain keys",
       [](Clip& c) {
         c.gainKeys = std::vector<Keyframe>{Keyframe(0, 0), Keyframe(0.5, -6), Keyframe(1, 0)};
       },
       "count(//adjust-volume/param/keyframeAnimation/keyframe)", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh one-second clip per case keeps one change from leaking into the next.
    Clip one = clip("c", "a", 0, 0, 1);
    c.change(one);
    Project p = film({take("a", 20)}, {one});
    Export e{p, Dailies(), {}, std::nullopt};
    Timeline timeline(e.text());
    timeline.valid();
    EXPECT_EQ(timeline.xpath(c.expression), c.expected);
  }
}

TEST(InterchangeFcpxml, Refusals) {
  Export empty{film({}, {}), Dailies(), {}, std::nullopt};
  KorvessanError e = thrown([&] { empty.text(); });
  EXPECT_EQ(e.code(), "empty_sequence");
  EXPECT_EQ(e.message(), "There’s nothing in this cut to export.");

  // The clip names an asset that the film does not hold.
  Export missing{film({}, {clip("c", "gone", 0, 0, 1)}), Dailies(), {}, std::nullopt};
  e = thrown([&] { missing.text(); });
  EXPECT_EQ(e.code(), "missing_asset");
  EXPECT_EQ(e.message(), "Missing source for c.");

  Project p = film({take("a", 20)}, {clip("c", "a", 0, 0, 4), titleClip("t", 1, 2, 1)});
  Interchange::Plan plan = Interchange::plan(p, p.sequences.front(), std::nullopt, Dailies());
  Dailies none;
  std::vector<ReviewComment> notes;
  // Calls fcpxml directly with an empty map of rendered files, because Export::text gives every
  // planned render a path and could not reach this error.
  e = thrown([&] { Interchange::fcpxml({p, p.sequences.front(), "Film", "Cut", none, notes, plan, {}, {}}); });
  EXPECT_EQ(e.code(), "render_missing");
  EXPECT_EQ(e.message(), "The render for 01 Title 00-01-00 is missing.");
}

TEST(InterchangeFcpxml, TextFromTheFilmStaysReadable) {
  Export e = richCut();
  // The count of 10 covers the literal exactly, so it must change along with the text. The tab
  // survives as &#09;, while the control character and the byte 0xff, which is never valid UTF-8,
  // are dropped.
  e.project.assets[0].name = std::string("tab\there\x02 ", 10) + "\xff";
  Timeline timeline(e.text());
  timeline.valid();
  EXPECT_NE(timeline.text().find("name=\"tab&#09;here \""), std::string::npos);
}

}  // namespace
}  // namespace korvessan::testing
