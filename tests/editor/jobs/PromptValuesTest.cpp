/*
 * Pins down the single values that go into a prompt, where the golden files pin whole prompts. The
 * plain tests build briefs, styles, dailies and notes by hand and call the EditorJobs functions
 * directly, with no film behind them. OneValue goes the long way, through EditorJobs::text and a
 * template of one placeholder, for values that depend on a run and its stored turnover. The digest
 * tests describe footage to LoggingDigest, first through a fake index and then through the film's
 * own store, and expect the same text from both.
 */
#include "editor/jobs/EditorPrompt.hpp"
#include "editor/jobs/LoggingDigest.hpp"
#include "editor/jobs/TurnoverValues.hpp"

#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/jobs/PromptFilm.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan {
namespace {

using testing::PromptFilm;
using testing::writeFile;

TEST(PromptValues, BriefLinesAndStyle) {
  AppliedStyle none;
  DirectingState state;
  Brief brief;
  // Picks the brief out of the full set of common values. It captures `state` by reference, and an
  // omitted `studied` is an empty lookup, so references then have no study to report.
  auto briefOf = [&](const Brief& b, const AppliedStyle& applied, EditorJobs::StudyLookup studied = {}) {
    return EditorJobs::common(EditorJob::finish, "Film", b, state, applied, studied).at("brief");
  };
  EXPECT_EQ(briefOf(brief, none), "No brief yet. Read `korvessan_brief` in case it’s been written since.");

  brief.lengthMin = 60;  // one bound alone says nothing
  // An empty string counts as not filled in, so the brief still reads as unwritten.
  brief.audience = "";
  EXPECT_EQ(briefOf(brief, none), "No brief yet. Read `korvessan_brief` in case it’s been written since.");

  // The same brief still carries the lone bound and the empty audience. Neither gets a line, so
  // the reference is the whole expected text.
  brief.references = {BriefReference{"ref-7", "Night", "Its holds.", std::nullopt}};
  VideoStudy study;
  study.pace.shots = 1;
  // Taken from the study itself, so the test fixes the sentence around the summary and not the
  // summary's own wording.
  std::string summary = study.summary();
  EXPECT_EQ(briefOf(brief, none,
                    [&](const std::string& id) -> std::optional<VideoStudy> {
                      if (id == "ref-7") return study;
                      return std::nullopt;
                    }),
            "- Reference: Night. Its holds. Korvessan studied it: " + summary +
                ". What it measured, its words and contact sheets are in `References/ref-7/` (study.md first).");

  // No film style is set here. House rules must still appear, under their own heading and indented
  // beneath it.
  AppliedStyle houseOnly;
  houseOnly.house.tokens = {{"rules", {"Never cut on a breath."}}};
  EXPECT_EQ(EditorJobs::styleLines(houseOnly),
            (std::vector<std::string>{"- House rules, for every film:", "  - Never cut on a breath."}));

  AppliedStyle one;
  one.style = Style{};
  one.style->name = "Plain";
  // One entry in the rules token gives the singular “1 rule”. The rule's own text isn't listed;
  // the line sends the editor to read the style instead.
  one.style->tokens = {{"rules", {"Hold."}}};
  EXPECT_EQ(EditorJobs::styleLines(one),
            (std::vector<std::string>{
                "- Style: Plain It has 1 rule and its moves. Read it with `korvessan_style` before you cut, and follow "
                "it wherever the brief and the notes leave a choice open. Use its layouts, transitions and moves by "
                "name; Korvessan does the rest."}));
}

TEST(PromptValues, PreferencesLatitudeAndDucking) {
  DirectingState state;
  // Nothing is set on the state, so these are the defaults: 2 second handles, 6 dB of ducking and
  // the full conflict order. The fixture film overrides several of them.
  auto values = EditorJobs::common(EditorJob::turnover, "Film", Brief{}, state, AppliedStyle{}, {});
  EXPECT_EQ(values.at("preferences"),
            "- Cut Feeling notes two ways: yes\n- Ask before guessing: yes\n- When notes conflict: Feeling › Story › "
            "Pace › Picture › Sound\n- Handles: 2 s\n- Music under dialogue: duck it 6 dB (`duck`) where a note "
            "doesn’t say otherwise");
  EXPECT_EQ(values.at("latitude"), "Read between the lines. Interpret the intent. Try Feeling notes two ways.");
  EXPECT_EQ(values.at("skillPath"), ".claude/skills/take-turnover/SKILL.md");
  EXPECT_EQ(EditorJobs::latitudeText(Latitude::exact),
            "Do what I wrote. Change only what each note names. No options.");
  EXPECT_EQ(EditorJobs::latitudeText(Latitude::free),
            "Take a pass. Also suggest changes you didn't ask for, marked Unasked.");
  struct Case {
    double dB;
    const char* expected;
  };
  // Fractions are cut off, not rounded: 6.7 gives 6 dB, where rounding would give 7. Zero,
  // negative and NaN levels mean no ducking. NaN needs its own case because every ordered
  // comparison with it is false, so a test for `dB <= 0` alone would let it through.
  for (const Case& c : {Case{6.7, "duck it 6 dB (`duck`) where a note doesn’t say otherwise"},
                        Case{0, "don’t duck it unless a note asks"}, Case{-3, "don’t duck it unless a note asks"},
                        Case{NAN, "don’t duck it unless a note asks"}}) {
    // Adds the level to a failure message, since the cases share one expectation line.
    SCOPED_TRACE(c.dB);
    EXPECT_EQ(EditorJobs::ducking(c.dB), c.expected);
  }
}

TEST(PromptValues, DecisionsFromAnsweredQuestions) {
  // Four rows for four cases: a has no question, b is answered with a choice and text, c is still
  // open, and d is answered with an id that matches no choice and has no text.
  AVScript script = decode<AVScript>(json::parse(R"({"sections":[],"notes":[],"revision":1,"pass":1,"rows":[
    {"id":"a","picture":{"text":"x"},"sound":{"kind":"voice","text":""},"seconds":2},
    {"id":"b","picture":{"text":"y"},"sound":{"kind":"voice","text":""},"seconds":2,"question":{"id":"q1",
      "text":"Which harbour?","answeredAt":5,"createdAt":1,
      "answer":"c2","choices":[{"id":"c1","label":"North"},{"id":"c2","label":"South"}],"answerText":"at dusk"}},
    {"id":"c","picture":{"text":"z"},"sound":{"kind":"voice","text":""},"seconds":2,
      "question":{"id":"q2","text":"Open?","choices":[],"createdAt":1}},
    {"id":"d","picture":{"text":"w"},"sound":{"kind":"voice","text":""},"seconds":2,
      "question":{"id":"q3","text":"Silent?","answeredAt":6,"answer":"nope","choices":[],"createdAt":1}}
  ]})"));
  Breakdown breakdown = decode<Breakdown>(json::parse(R"({"setups":[],"notes":[],"pass":1,"shots":[
    {"id":"s1","code":"1A","setupID":"setup-1","rowIDs":[],"what":"","seconds":2,"source":"shoot",
      "question":{"id":"q4","text":"Drone?","answeredAt":1,"answerText":"No drone","choices":[],"createdAt":1}}
  ]})"));
  // Row b is second in the script, hence “Row 2”. Its choice c2 is looked up as the label South
  // and the typed text follows after a colon. Row c isn't answered and row d has nothing to show,
  // so both are left out. The shot has typed text but no choice, and the text stands alone.
  EXPECT_EQ(EditorJobs::decisions(script, breakdown),
            (std::vector<std::string>{"Row 2, “Which harbour?”: South: at dusk", "Shot 1A, “Drone?”: No drone"}));
  EXPECT_TRUE(EditorJobs::decisions(std::nullopt, std::nullopt).empty());
}

TEST(PromptValues, ReferenceVideosNamedFromTheEditorFolder) {
  testing::TestFolder root;
  auto editor = root.path() / "Film" / "Editor";
  // The first video lies inside the editor folder and is named relative to it; the second lies
  // elsewhere and keeps its full path.
  std::string text = EditorJobs::videos({(editor / "References" / "v1").string(), "/elsewhere/v2"}, editor);
  EXPECT_TRUE(text.starts_with("Learn it from these videos the director likes."));
  EXPECT_NE(text.find("\n- `References/v1/`\n- `/elsewhere/v2/`\n\n"), std::string::npos);
  // The same names go into the tool argument, but without the closing slash that the list gives
  // them.
  EXPECT_NE(text.find("`studies: [\"References/v1\", \"/elsewhere/v2\"]`"), std::string::npos);
  EXPECT_TRUE(EditorJobs::videos({"/x"}, editor).starts_with("Learn it from this video the director likes."));
}

// Fills a template of one placeholder, so a value can be checked alone.
class OneValue : public PromptFilm {
protected:
  // Returns the text that `key` gets for this run, exactly as the real prompt code fills it in.
  std::string value(const std::string& key, const EditorRun& run) {
    testing::TestFolder resources;
    writeFile(resources.path() / "Editor" / "jobs" / (std::string(EditorJobs::names(run.job).templateName) + ".md"),
              "{{" + key + "}}");
    // Replaces the fixture's resources path for the length of this call. It is declared after the
    // folder, so it is destroyed before the folder it points to.
    testing::ScopedEnv env("KORVESSAN_RESOURCES", resources.path().string());
    std::string filled = EditorJobs::text(run, *store);
    // The template holds the placeholder alone, yet the filled text ends with one character more
    // than the value. That last character is dropped here.
    return filled.substr(0, filled.size() - 1);
  }
  EditorRun runOf(EditorJob job) {
    return EditorRun("run-1", job, EditorRunState::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                     0);
  }
};

TEST_F(OneValue, FootageCountsOfALoggingRun) {
  // Fixture: four footage assets, A001 and B001 logged (the sound take's record too).
  EXPECT_EQ(value("footage", runOf(EditorJob::logFootage)),
            "This run logs 1 take, listed below. The film has 4; 3 are logged already. Log only the takes listed "
            "here.");
  // SetUp used asset-1 to asset-4, so these six become asset-5 to asset-10.
  for (int i = 0; i < 6; ++i) addAsset("extra" + std::to_string(i), true, true);
  EditorRun batch = runOf(EditorJob::logFootage);
  batch.assetIDs = std::vector<std::string>{"asset-5", "asset-6", "asset-7", "asset-8"};
  // 10 assets less 3 logged and 4 in this batch leaves 3 for later: the still, asset-9 and
  // asset-10.
  EXPECT_EQ(value("footage", batch),
            "This run logs 4 takes, listed below. The film has 10; 3 are logged already and 3 more come in later "
            "runs. Log only the takes listed here.");
}

TEST_F(OneValue, TurnoverValuesEdgeCases) {
  // No cut has the id cut-gone, so the base falls back to the words “the current cut” and not to
  // an error.
  Turnover notes = store->turnovers().turnOver({noteOne}, "notes", Latitude::faithful, false, "cut-gone", std::nullopt);
  EditorRun run = runOf(EditorJob::turnover);
  run.turnoverID = notes.id;
  EXPECT_EQ(value("cutName", run), "Cut 4");
  EXPECT_EQ(value("baseCut", run), "the current cut");
  EXPECT_EQ(value("noteCount", run), "1 note");
  // These are takeA and the sound take; circles on sound-only takes count too.
  EXPECT_EQ(value("circles", run), "The director circled 2 takes.");
  EXPECT_EQ(value("waitForOK", run), "The director doesn’t need to OK the read-back. Post it, then start cutting.");
  store->turnovers().cancelTurnover(notes.id);
  Turnover assembly = store->turnovers().turnOver({}, "assembly", Latitude::faithful, true, cuts[0], std::nullopt);
  // The run keeps its turnover job, so the assembly wording below comes from the kind of the
  // turnover, not from the job.
  run.turnoverID = assembly.id;
  EXPECT_EQ(value("cutName", run), "the assembly");
  EXPECT_EQ(value("baseCut", run), "Assembly");
  EXPECT_EQ(value("noteCount", run), "0 notes");
}

TEST(TurnoverValues, SyncRulesAndLayouts) {
  Dailies dailies;
  // Without sync groups there is nothing to explain, and the whole section is left out.
  EXPECT_EQ(EditorJobs::syncRules(dailies, {}, {}), "");
  TakeInfo a(std::nullopt, std::optional<std::string>("2A"), std::optional<std::string>("T1"));
  a.assetID = "a";
  // This take has no setup or take label, unlike “2A T1”, so its name has to come from somewhere
  // else: the asset list first.
  TakeInfo s("s");
  s.circled = true;
  dailies.takes = {{"a", a}, {"s", s}};
  dailies.syncGroups = std::vector<SyncGroup>{SyncGroup{"g", "s", {SyncedTake{"a", 0, 1}, SyncedTake{"s", 0, 1}}}};
  MediaAsset sound;
  sound.id = "s";
  sound.name = "Zoom_01";
  std::string rules = EditorJobs::syncRules(dailies, {sound}, {});
  EXPECT_NE(rules.find("\n- 2A T1 · Zoom_01 (its sound), circled\n\n"), std::string::npos);
  // No layouts were passed, so the text gives the default one instead of names from a style.
  EXPECT_NE(rules.find("(Screen and you, bottom right, unless a note asks for another; a scene that’s only talk can "
                       "be You)"),
            std::string::npos);
  // Without the asset in the list, the take is named by its bare id, so the line is never left
  // blank.
  EXPECT_NE(EditorJobs::syncRules(dailies, {}, {}).find("- 2A T1 · s (its sound), circled"), std::string::npos);

  FrameLayout named;
  // Kind and corner keep their defaults, which the expected text shows as Screen and you, bottom
  // right.
  named.name = "Corner";
  named.screen = FrameLayout::Screen::framed;
  // Has no name, so it can't be asked for by name and is missing from the expected list.
  FrameLayout you;
  you.kind = FrameLayout::Kind::you;
  EXPECT_EQ(EditorJobs::layoutChoice({named, you}),
            "use the style’s by name: Corner (Screen and you · bottom right, framed); its rules say when");
}

TEST(TurnoverValues, NoteLines) {
  ReviewComment bare;
  bare.text = "Too long.";
  // A note without a number gets a dash, and one without a time, range or script line is taken to
  // be about the whole cut. The null last argument shows that a note line can be made without that
  // object.
  EXPECT_EQ(EditorJobs::noteLine(bare, {}, nullptr), "- Note – (the whole cut): Too long.");
  ReviewComment timed = bare;
  timed.number = 4;
  timed.kind = NoteKind::sound;
  timed.time = MediaTime::fromSeconds(61.5);
  // 61.5 seconds is 1 minute, 1 second and 12 frames. The kind comes before the place.
  EXPECT_EQ(EditorJobs::noteLine(timed, {}, nullptr), "- Note 4 (Sound, at 01:01:12): Too long.");
  // This time has a zero in its second field and gives no usable position, so dashes stand in for
  // the timecode.
  timed.time = MediaTime{10, 0};
  EXPECT_EQ(EditorJobs::noteLine(timed, {}, nullptr), "- Note 4 (Sound, at --:--:--): Too long.");
  ReviewComment scripted = bare;
  scripted.scriptAction = ScriptAction{};
  // The script line's label takes the slot that a timecode or “the whole cut” would otherwise
  // fill.
  scripted.scriptAction->lineLabel = "Row 3";
  EXPECT_EQ(EditorJobs::noteLine(scripted, {}, nullptr), "- Note – (Row 3): Too long.");
}

// An index that answers what it was given.
class FakeIndex : public FootageIndexReads {
public:
  std::vector<Shot> shotList;
  std::vector<ScreenText> textList;
  std::vector<IndexSound> soundList;
  // These reads ignore the asset id and return the lists as they stand, so the lists should
  // describe one take at a time. Changing a list changes the next digest.
  std::vector<Shot> shots(const std::string&) const override { return shotList; }
  std::vector<ScreenText> screenText(const std::string&) const override { return textList; }
  std::vector<IndexSound> sounds(const std::string&) const override { return soundList; }
};

TEST_F(PromptFilm, DigestOfOneTake) {
  Dailies dailies = store->dailies().dailies();
  Project project = store->read();
  // Works on the project read above, so assets added later would not be found. An unknown id gives
  // an empty asset, which shows up as a wrong heading and not a crash.
  auto asset = [&](const std::string& id) {
    for (const MediaAsset& a : project.assets)
      if (a.id == id) return a;
    return MediaAsset{};
  };
  // Audio only, no transcript; the index not built: no index lines.
  EXPECT_EQ(LoggingDigest::take(asset(sound), *store, dailies, {}),
            "### Zoom_0001 · asset-3 · 1:35 · sound only\nIn sync with A001_C002 (matched by sound); the cut uses "
            "this take’s sound.\nWords: none transcribed.");
  // The fixture gives the still no audio stream, so unlike the sound take it gets no line about
  // words.
  EXPECT_EQ(LoggingDigest::take(asset(still), *store, dailies, {}),
            "### Harbour map · asset-4 · 1:35 · still · no sound");

  FakeIndex index;
  // The first shot has a look and the second has none, which covers both a described shot and
  // “(not described)”.
  index.shotList = {Shot{"shot-1",
                         takeA,
                         1,
                         0,
                         4.5,
                         {},
                         ShotLook{"Anna at the wheel", "close", "handheld", {"Anna"}, "night", {"soft"}},
                         std::nullopt},
                    Shot{"shot-2", takeA, 2, 4.5, 9, {}, std::nullopt, std::nullopt}};
  index.textList = {ScreenText{takeA, "shot-1", 1, 2, {"PILOT"}}};
  // Of these three, speech alone is expected in the digest; the short music and the long silence
  // are left out.
  index.soundList = {IndexSound{"a", 0, 1.5, SoundKind::music, "music", 1},
                     IndexSound{"a", 2, 9, SoundKind::silence, "silence", 1},
                     IndexSound{"a", 3, 5, SoundKind::speech, "speech", 1}};
  // Comes first in the list but was never selected. The digest must use the transcript with
  // selectedAt set, so the word “old” must not appear.
  SourceTranscript older(takeA, 2, "en", "test", {TranscriptWord{"w", "old", {}}});
  SourceTranscript chosen(takeA, 2, "en", "test", {});
  // More words than the digest prints. It stops after 1200, at w1199, and points to offset 1200
  // for the other 300.
  for (int i = 0; i < 1500; ++i) chosen.words.push_back(TranscriptWord{"w", "w" + std::to_string(i), {}});
  chosen.selectedAt = 10;
  std::string digest = LoggingDigest::take(asset(takeA), *store, dailies, {older, chosen}, index);
  std::vector<std::string> lines;
  // Splits the digest at line breaks. When no further break is found, the rest is pushed as the
  // last line and `start` becomes npos, which ends the loop. Blank lines are kept and would count.
  for (size_t start = 0, end; start != std::string::npos; start = end == std::string::npos ? end : end + 1) {
    end = digest.find('\n', start);
    lines.push_back(digest.substr(start, end == std::string::npos ? end : end - start));
  }
  // An assertion and not an expectation, because the checks below index up to lines[8] and must
  // not run on a shorter list.
  ASSERT_EQ(lines.size(), 9u);
  // The fixture's 3800 seconds are 1 hour, 3 minutes and 20 seconds.
  EXPECT_EQ(lines[0], "### A001_C002 · asset-1 · 1:03:20 · 1920×1080");
  EXPECT_EQ(lines[1], "Filed by the director in “Day 1”: scene 2 Wheelhouse · setup 2A wide on the wheel · take T3.");
  // The take that carries the group's sound had an extra remark about the cut using it. The
  // picture take does not.
  EXPECT_EQ(lines[2], "In sync with Zoom_0001 (matched by sound).");
  EXPECT_EQ(lines[3], "Shots:");
  // Times are cut down to whole seconds, so 4.5 ends this shot at 0:04 and starts the next one
  // there.
  EXPECT_EQ(lines[4], "1. 0:00–0:04 · close, handheld · Anna at the wheel (people: Anna; setting: night; flags: soft)");
  EXPECT_EQ(lines[5], "2. 0:04–0:09 (not described)");
  EXPECT_EQ(lines[6], "On screen: PILOT");
  EXPECT_EQ(lines[7], "Sounds: speech 0:03–0:05");
  EXPECT_TRUE(lines[8].starts_with("Words (1500): w0 w1 "));
  EXPECT_TRUE(lines[8].ends_with(" w1199 … (300 more: korvessan_transcript with assetID and offset 1200)"));

  // The longest stretch's lines first, each line once whatever its case.
  index.textList.push_back(ScreenText{takeA, "shot-2", 5, 9, {"pilot", "Harbour road"}});
  index.textList.push_back(ScreenText{takeA, "shot-1", 0, 1, {"Night shift"}});
  digest = LoggingDigest::take(asset(takeA), *store, dailies, {}, index);
  EXPECT_NE(digest.find("On screen: pilot · Harbour road · Night shift (3 stretches over time: korvessan_screen_text "
                        "with assetID)"),
            std::string::npos)
      << digest;

  // Without an index given, the film's own store is read.
  store->index().replaceShots(takeA, index.shotList, {});
  store->index().replaceScreenText(takeA, index.textList);
  store->index().replaceSounds(takeA, index.soundList);
  const std::string stored = LoggingDigest::take(asset(takeA), *store, dailies, {});
  EXPECT_NE(stored.find("\nShots:\n1. 0:00–0:04 · close, handheld · Anna at the wheel"), std::string::npos) << stored;
  EXPECT_EQ(stored, digest);
}

TEST(LoggingDigestScenes, ByNumber) {
  Dailies dailies;
  EXPECT_EQ(LoggingDigest::scenes(dailies), "None yet. You start them.");
  // Given in the order 2, 1, 3 and expected as 1, 2, 3. Scene 1 has a setup to list after its
  // colon, scene 2 has neither setups nor a folder, and scene 3 gets the folder remark.
  dailies.scenes = {DailiesScene{"s2", 2, "Two", false, {}}, DailiesScene{"s1", 1, "One", false, {{"1A", "wide"}}},
                    DailiesScene{"s3", 3, "Three", false, {}}};
  dailies.scenes[2].folder = "Day 3";
  EXPECT_EQ(LoggingDigest::scenes(dailies),
            "- 1 One (s1): 1A wide\n- 2 Two (s2)\n- 3 Three (s3), the director’s folder “Day 3”");
}

}  // namespace
}  // namespace korvessan
