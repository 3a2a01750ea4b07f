/*
 * Builds complete sample scripts by laying hand-written pictures and sounds over the rows that
 * ScriptImport reads from fixed texts. Each import is renumbered and then paired with its overlay
 * purely by index, so a text and the order of its overlay have to change together. script and
 * passScript share the essay, the second editing the first's result; storyScript and
 * treatmentScript both go through storyOf. Every call builds a new value, and the only shared
 * state is constant.
 */
#include "app/rooms/prep/PrepSamples.hpp"

#include "core/prep/ScriptImport.hpp"

#include <ctime>
#include <string>
#include <vector>

namespace korvessan::PrepFixtures {

namespace {

// std::string copies of the header's names, so that + can join them to literals. They are
// constructed during static initialization, so the builders must not be called from another file's
// static initializers.
const std::string Narrator = narrator;
const std::string Walker = walker;

// Eleven spoken paragraphs (three, six and two per section) stand in the same order as the eleven
// entries of chatBoxPass. Adding, splitting or removing a paragraph here calls for the same change
// there, or later pictures land on the wrong words.
const char* const chatBoxText =
    "# The Chat Box\n"
    "\n"
    "## Cold open\n"
    "[Black. The question types on.]\n"
    "\n"
    "Open any app you used five years ago. It has a chat box now.\n"
    "\n"
    "I build these for a living. [me at the desk, dark]\n"
    "\n"
    "And lately I'm not sure we should.\n"
    "\n"
    "## Everyone added one\n"
    "It started with the obvious ones. Writing apps. Code editors.\n"
    "\n"
    "Then the calendar got one.\n"
    "\n"
    "Then my thermostat.\n"
    "\n"
    "At some point it stopped being a feature and became a reflex.\n"
    "\n"
    "Nobody asked for it. Not once.\n"
    "\n"
    "So why does every team ship it?\n"
    "\n"
    "## What actually happened\n"
    "[ON CAMERA]\n"
    "Here's what I think actually happened.\n"
    "\n"
    "A chat box is the cheapest way to look like you're keeping up.";

// The eleven sentences run in the same order as the eleven overlay rows in storyScript: the first
// is the locked door, the second the empty street, the third the earbud. Keep the two in step when
// editing either.
std::string nightWalkText() {
  return "# Night walk\n"
         "\n"
         "## Leaving\n" +
         Walker +
         " locks the studio at midnight. The street is empty and wet.\n"
         "\n"
         "She puts in one earbud, then takes it out again.\n"
         "\n"
         "## The river\n"
         "The path along the river is lit every fifty metres. Between the lamps it's dark.\n"
         "\n"
         "She stops on the bridge and calls her dad. He picks up on the first ring.\n"
         "\n"
         "They talk about nothing for a while. She laughs, the first time all week.\n"
         "\n"
         "## Home\n"
         "Her flat is cold. She doesn't turn the lights on.";
}

// Five beats, matched one to one by the five overlay rows in treatmentScript. The spans join end
// to end from 0:00 to 0:48, so changing one beat's end means changing the next one's start.
std::string treatmentText() {
  struct Beat {
    const char* title;
    const char* span;
    std::string prose;
  };
  const std::vector<Beat> beats = {
      {"Lock up", "0:00\u20130:06",
       Walker + " locks the studio door from outside and checks it twice. The street behind her is wet and empty "
                "both ways."},
      {"Earbud", "0:06\u20130:12",
       "She puts one earbud in, listens a beat, and takes it out again. The street comes back."},
      {"The river", "0:12\u20130:24",
       "The river path, lamp to lamp. Between the lamps there's only her outline against the water, and the city a "
       "long way off."},
      {"The call", "0:24\u20130:40",
       "On the bridge she calls her dad. He picks up on the first ring. They talk about nothing much, and she laughs "
       "for the first time all week."},
      {"Home", "0:40\u20130:48", "Her flat in the dark. She sits on the floor by the window with her coat still on."},
  };
  std::string text =
      "# Night walk\n\n## The idea\nA walk home after a long week turns into the call that makes it better.\n\n"
      "## The story\n\n";
  // Beats are numbered from 1 in bold lead-ins, so the first paragraph opens "**1 · Lock up ·
  // 0:00–0:06.** Mara locks".
  for (size_t i = 0; i < beats.size(); ++i)
    text += "**" + std::to_string(i + 1) + " \u00B7 " + beats[i].title + " \u00B7 " + beats[i].span + ".** " +
            beats[i].prose + "\n\n";
  text +=
      "## The rules\nOne night, one take of the bridge. No music until the river.\n\n"
      "## Questions for the director\n* Which bridge?\n* Do we hear her dad, or only her?";
  return text;
}

// Filled by position in the tables below, so the field order matters. An empty text means no
// picture has been made for that row, and size or move stays nullopt where the shot has none.
struct Picture {
  std::string text;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  BoardKind board;
};

// One overlay entry for storyOf, also filled by position. seconds counts only when storyOf is
// called with withSeconds; otherwise the tables put 0 there as filler.
struct StoryRow {
  Picture picture;
  HeardKind heard;
  std::optional<std::string> speaker;
  std::string sound;
  bool ownWords;
  double seconds;
};

using SS = ShotSize;
using SM = ShotMove;
using BK = BoardKind;
using HK = HeardKind;

// Entry k belongs to row k of the essay. The entry at index 7, for "Nobody asked for it. Not
// once.", is deliberately blank: it holds the place so that the entries after it keep their rows,
// and script skips it.
std::vector<Picture> chatBoxPass() {
  return {
      {"Black. The question types on: \u201CWhy does every app have a chat box now?\u201D Apps you know open their "
       "chat panels behind it.",
       std::nullopt, std::nullopt, BK::title},
      {Narrator + " at the desk from behind. Dark room, only the screen lit.", SS::wide, SM::still, BK::wide},
      {"The chat panel, close. The cursor blinks in an empty box.", SS::close, SM::still, BK::screen},
      {"A writing app. The chat panel slides in from the right.", std::nullopt, std::nullopt, BK::screen},
      {"A calendar with a chat box under the week.", std::nullopt, std::nullopt, BK::screen},
      {"A thermostat app asks, \u201CHow can I help?\u201D", std::nullopt, std::nullopt, BK::screen},
      {Narrator + ", close, in profile, lit by the screen. He laughs once.", SS::close, SM::still, BK::close},
      {"", std::nullopt, std::nullopt, BK::empty},
      {"A whiteboard of crossed-out sketches.", SS::detail, SM::push, BK::detail},
      {"On camera at the desk, medium.", SS::medium, SM::still, BK::onCamera},
      {"On camera. He leans in.", SS::medium, SM::push, BK::onCamera},
  };
}

// pass records which pass made the picture; nullopt leaves it unmarked, as passScript does for the
// pictures it replaces.
AVPicture picture(const Picture& p, std::optional<int64_t> pass) {
  AVPicture made;
  made.text = p.text;
  made.size = p.size;
  made.move = p.move;
  made.board = p.board;
  made.pass = pass;
  return made;
}

// Overwrites the imported ids with row-1, row-2 and so on, counting through the whole script
// without restarting at a section. The same text therefore gives the same ids on every call.
void renumber(std::vector<AVRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) rows[i].id = "row-" + std::to_string(i + 1);
}

// Shared by the prose story and the treatment, which differ in two switches: withSeconds takes the
// lengths from the overlay, and keepNotes carries the imported notes into the script. Both record
// the same source name and import time.
AVScript storyOf(const std::string& text, const std::vector<StoryRow>& overlay, bool withSeconds, bool keepNotes) {
  auto read = ScriptImport::story(text, "Night walk.md");
  renumber(read.rows);
  // Stops at the shorter of the two lists: surplus overlay entries are dropped, and surplus rows
  // keep what the import gave them.
  for (size_t k = 0; k < overlay.size() && k < read.rows.size(); ++k) {
    AVRow& row = read.rows[k];
    const StoryRow& o = overlay[k];
    row.picture = picture(o.picture, 1);
    row.sound.kind = o.heard;
    row.sound.speaker = o.speaker;
    row.sound.text = o.sound;
    row.sound.yours.reset();
    // Stored as true or as absent, never as an explicit false.
    row.sound.ownWords = o.ownWords ? std::optional<bool>(true) : std::nullopt;
    if (withSeconds) row.seconds = o.seconds;
  }
  AVScript script;
  script.sections = std::move(read.sections);
  script.rows = std::move(read.rows);
  // Only sections and rows have been moved out of read, so its words, and its notes below, still
  // hold their values.
  script.source = ScriptSource{"Night walk.md", std::nullopt, read.words, localMoment(2026, 11, 2, 21, 5)};
  script.kind = ScriptKind::story;
  script.revision = 3;
  script.pass = 1;
  if (keepNotes) script.storyNotes = read.notes;
  return script;
}

// recommended is the id of a choice, not its label. If it matches none of the choices, no choice
// is marked.
PrepQuestion question(std::string id, std::string text, std::vector<std::pair<std::string, std::string>> choices,
                      const std::string& recommended, double createdAt) {
  PrepQuestion q;
  q.id = std::move(id);
  q.text = std::move(text);
  for (auto& [choiceID, label] : choices) {
    PrepQuestion::Choice c;
    c.id = choiceID;
    c.label = label;
    // Set only on the match; the other choices keep the field's default.
    if (choiceID == recommended) c.recommended = true;
    q.choices.push_back(std::move(c));
  }
  q.createdAt = createdAt;
  return q;
}

}  // namespace

// Takes the month and day as people write them, month 1 to 12. The result depends on the machine's
// time zone, so the same arguments give different numbers in different zones, though each shows
// the same clock time locally. A moment mktime can't represent comes back as -1.
double localMoment(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so 2026 and 11 become 126 and 10, which is
  // November 2026.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;  // the zone's own rule for that day
  return double(std::mktime(&parts));
}

// pass is stored on the script alone; the pictures laid on here are marked as pass 1 whatever its
// value.
AVScript script(int upTo, int64_t pass) {
  auto read = ScriptImport::read(chatBoxText, "The Chat Box.md");
  renumber(read.rows);
  auto overlay = chatBoxPass();
  for (size_t k = 0; k < overlay.size(); ++k) {
    // Both sides are widened to signed 64 bits, so a negative upTo pictures nothing instead of
    // turning into a huge unsigned number. With upTo 3, rows 0 to 2 get pictures; with 8, rows 0
    // to 6 do, since entry 7 is blank. Blank entries are passed over, not stopped at, so later
    // rows are still reached.
    if (k >= read.rows.size() || int64_t(k) >= int64_t(upTo) || overlay[k].text.empty()) continue;
    read.rows[k].picture = picture(overlay[k], 1);
  }
  AVScript made;
  made.sections = std::move(read.sections);
  made.rows = std::move(read.rows);
  made.source = ScriptSource{"The Chat Box.md", std::nullopt, read.words, localMoment(2026, 11, 2, 9, 41)};
  made.revision = 4;
  made.pass = pass;
  return made;
}

// Starts from the fully pictured essay and swaps three pictures by zero-based index. Row 7, left
// blank by script, gets its first overlay picture here.
AVScript passScript() {
  AVScript made = script(INT_MAX, 2);
  auto replace = [&](size_t k, Picture p) {
    // A missing row is skipped. Replaced pictures carry no pass, which sets them apart from the
    // pass 1 pictures around them.
    if (k < made.rows.size()) made.rows[k].picture = picture(p, std::nullopt);
  };
  replace(2, {Narrator + "\u2019s hands on the keyboard, close.", SS::detail, std::nullopt, BK::detail});
  replace(4, {Narrator + " sticks a note on the monitor.", SS::medium, std::nullopt, BK::action});
  replace(7, {"An empty chat box over black.", std::nullopt, std::nullopt, BK::made});
  made.revision = 5;
  made.okAt = localMoment(2026, 11, 2, 10, 12);
  // Equal to revision above, so the OK refers to the script as returned; raise the two together.
  made.okRevision = 5;
  return made;
}

// One entry per sentence of nightWalkText, in order. The lengths are applied to the rows and add
// up to 51 seconds.
AVScript storyScript() {
  const std::vector<StoryRow> overlay = {
      {{Walker + " locks the studio door from outside and checks it twice.", SS::medium, SM::still, BK::medium},
       HK::effect,
       std::nullopt,
       "Keys in the lock. A car somewhere far off.",
       false,
       4},
      {{"The street, wide and wet, empty both ways.", SS::wide, SM::still, BK::wide},
       HK::effect,
       std::nullopt,
       "Rain ticking on parked cars.",
       false,
       3},
      {{"Her hand with the earbud, close. In, a beat, out.", SS::detail, SM::still, BK::detail},
       HK::effect,
       std::nullopt,
       "Music from the earbud, cut off as it comes out.",
       false,
       4},
      {{"The river path from behind her, lamp to lamp.", SS::wide, SM::track, BK::wide},
       HK::music,
       std::nullopt,
       "A slow piano starts.",
       false,
       5},
      {{"Between two lamps: only her outline against the water.", SS::wide, SM::still, BK::wide},
       HK::music,
       std::nullopt,
       "The piano, held.",
       false,
       3},
      {{Walker + " on the bridge, phone to her ear.", SS::medium, SM::still, BK::onCamera},
       HK::onCamera,
       Walker,
       "Calling her dad: the hello, is it late there",
       true,
       4},
      {{"Her face, close, as he answers. She shuts her eyes.", SS::close, SM::still, BK::close},
       HK::voice,
       "Her dad",
       "Picking up: glad she called",
       true,
       3},
      {{"Wide on the bridge, the city behind her. She leans on the rail and talks.", SS::wide, SM::still, BK::wide},
       HK::onCamera,
       Walker,
       "Her and her dad, about nothing much",
       true,
       12},
      {{"She laughs, close, lit by the lamp.", SS::close, SM::still, BK::close},
       HK::effect,
       std::nullopt,
       "Her laugh, and the river under the bridge.",
       false,
       3},
      {{"Her flat in the dark, from the door. Streetlight on the floor.", SS::wide, SM::still, BK::wide},
       HK::silence,
       std::nullopt,
       "",
       false,
       4},
      {{"She sits on the floor by the window, coat still on.", SS::medium, SM::push, BK::medium},
       HK::music,
       std::nullopt,
       "The piano comes back, quieter.",
       false,
       6},
  };
  // keepNotes is false because the notes are written by hand just below.
  AVScript made = storyOf(nightWalkText(), overlay, true, false);
  made.storyNotes =
      "## The idea\n\nA walk home that turns into a call.\n\n## The rules\n\nOne night, one take of the bridge.\n\n"
      "## Questions\n\n* Which bridge?";
  return made;
}

// One entry per beat of treatmentText, so the bridge call that storyScript spreads over several
// rows is a single row here, at index 3.
AVScript treatmentScript() {
  const std::vector<StoryRow> overlay = {
      {{"Black, then the studio door from the street: " + Walker + " locks it, tries the handle, tries it again.",
        SS::medium, SM::still, BK::medium},
       HK::effect,
       std::nullopt,
       "Keys in the lock. Rain on parked cars.",
       false,
       0},
      {{"Her hand at her ear, close: the earbud in, a beat, out.", SS::detail, SM::still, BK::detail},
       HK::effect,
       std::nullopt,
       "Music from the earbud, cut off as it comes out.",
       false,
       0},
      {{"The river path from behind her, lamp to lamp; between them only her outline against the water.", SS::wide,
        SM::track, BK::wide},
       HK::music,
       std::nullopt,
       "A slow piano starts.",
       false,
       0},
      {{Walker + " on the bridge, phone to her ear, the city behind her. She leans on the rail and talks.", SS::wide,
        SM::still, BK::onCamera},
       HK::onCamera,
       Walker,
       "Her and her dad, about nothing much",
       true,
       0},
      {{"Her flat in the dark, from the door: she sits by the window, coat still on.", SS::medium, SM::push,
        BK::medium},
       HK::music,
       std::nullopt,
       "The piano comes back, quieter.",
       false,
       0},
  };
  // Without withSeconds the zeros above are never copied, and the rows keep whatever lengths the
  // import left.
  AVScript made = storyOf(treatmentText(), overlay, false, true);
  if (made.rows.size() > 0)
    made.rows[0].question = question("ask-title",
                                     "Is \u201CNight walk\u201D the film\u2019s name? It isn\u2019t on screen in the "
                                     "story yet.",
                                     {{"open", "Yes, on black before the door"},
                                      {"end", "Yes, at the end"},
                                      {"later", "No, I\u2019ll name it later"}},
                                     "open", localMoment(2026, 11, 2, 21, 9));
  // Index 3 is the bridge call, the row this question is about; the size check skips it if the
  // import yields fewer than four rows.
  if (made.rows.size() > 3)
    made.rows[3].question =
        question("ask-dad", "Do we hear her dad on the call, or only her side?",
                 {{"both", "Both: record his side on the phone"}, {"her", "Only her: his side is in her face"}}, "both",
                 localMoment(2026, 11, 2, 21, 10));
  return made;
}

}  // namespace korvessan::PrepFixtures
