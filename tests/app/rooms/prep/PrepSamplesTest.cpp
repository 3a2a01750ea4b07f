/*
 * Pins down the sample scripts that PrepFixtures builds: an essay, its second pass, a story and a
 * treatment. The essay is built with a number of rows to cover and a pass number, so the tests
 * build it several times and compare the pictures row by row to see which ones a pass replaced.
 * Two helpers turn a script's sections into row counts and a stored time into local clock text.
 * The expected values are exact, so a change to a sample's wording, order or times has to be made
 * here as well.
 */
#include "app/rooms/prep/PrepSamples.hpp"

#include "core/prep/ScriptImport.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <numeric>

using namespace korvessan;

namespace {

// Counts follow the order of the sections. A row whose section id matches none is left out, so the
// counts would then add up to less than the number of rows.
std::vector<size_t> rowsPerSection(const AVScript& s) {
  std::vector<size_t> counts;
  for (const auto& section : s.sections) {
    size_t n = 0;
    for (const auto& row : s.rows)
      if (row.section == section.id) ++n;
    counts.push_back(n);
  }
  return counts;
}

// Drops any fraction of a second and formats in the machine's own time zone. The expected texts
// therefore hold in every zone only if the samples build their times from local dates too.
std::string localClock(double seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

TEST(PrepSamples, TheEssayReadsAsThreeSectionsOfElevenRows) {
  // INT_MAX is more than the number of rows, so the pass covers the whole script.
  AVScript s = PrepFixtures::script(INT_MAX, 1);
  ASSERT_EQ(s.rows.size(), 11u);
  // 3, 6 and 2 add up to the eleven rows, so no row lies outside a section.
  EXPECT_EQ(rowsPerSection(s), (std::vector<size_t>{3, 6, 2}));
  EXPECT_EQ(s.sections[0].title, "Cold open");
  EXPECT_EQ(s.sections[2].title, "What actually happened");
  EXPECT_EQ(s.rows[7].sound.text, "Nobody asked for it. Not once.");
  // Ids count from 1 through the whole script and do not start again at a new section.
  for (size_t i = 0; i < s.rows.size(); ++i) EXPECT_EQ(s.rows[i].id, "row-" + std::to_string(i + 1));
  EXPECT_EQ(s.source->fileName, "The Chat Box.md");
  EXPECT_FALSE(s.source->path);
  EXPECT_GT(s.source->words, 0);
  EXPECT_EQ(localClock(s.source->importedAt), "2026-11-02 09:41:00");
  EXPECT_EQ(s.revision, 4);
  EXPECT_EQ(s.pass, 1);
  EXPECT_FALSE(s.kind);
  EXPECT_FALSE(s.okAt);
  EXPECT_TRUE(s.notes.empty());
  EXPECT_FALSE(s.storyNotes);
  EXPECT_EQ(s.rows[0].picture.text,
            "Black. The question types on: \u201CWhy does every app have a chat box now?\u201D Apps you know open "
            "their chat panels behind it.");
  EXPECT_EQ(s.rows[1].picture.text,
            std::string(PrepFixtures::narrator) + " at the desk from behind. Dark room, only the screen lit.");
}

// Compares three builds of one essay: no rows covered, the first six and all. A row inside the
// range must equal the full build, and a row past it must equal the bare import.
TEST(PrepSamples, ThePicturePassCoversOnlyTheRowsAskedFor) {
  AVScript none = PrepFixtures::script(0, 0);
  AVScript six = PrepFixtures::script(6, 1);
  AVScript all = PrepFixtures::script(INT_MAX, 1);
  for (size_t k = 0; k < 11; ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    // Nothing laid over: what the import gave, with no pass.
    EXPECT_FALSE(none.rows[k].picture.pass);
    if (k < 6) {
      EXPECT_EQ(six.rows[k].picture, all.rows[k].picture);
      EXPECT_EQ(six.rows[k].picture.pass, 1);
    } else {
      EXPECT_EQ(six.rows[k].picture, none.rows[k].picture);
    }
  }
  // Row 8 keeps its imported picture in every result.
  EXPECT_EQ(all.rows[7].picture, none.rows[7].picture);
  EXPECT_EQ(all.rows[9].picture.board, BoardKind::onCamera);
  EXPECT_EQ(all.rows[8].picture.move, ShotMove::push);
}

TEST(PrepSamples, TheSecondPassIsOKdWithThreePicturesRedrawn) {
  AVScript s = PrepFixtures::passScript();
  // The comparison script carries the same pass number, so the rows that were not redrawn can be
  // compared whole, pass included.
  AVScript first = PrepFixtures::script(INT_MAX, 2);
  EXPECT_EQ(s.pass, 2);
  EXPECT_EQ(s.revision, 5);
  // The OK names the revision it was given for. Here it equals the current one, 5.
  EXPECT_EQ(s.okRevision, 5);
  EXPECT_EQ(localClock(*s.okAt), "2026-11-02 10:12:00");
  EXPECT_EQ(s.rows[2].picture.text, std::string(PrepFixtures::narrator) + "\u2019s hands on the keyboard, close.");
  EXPECT_EQ(s.rows[2].picture.size, ShotSize::detail);
  EXPECT_FALSE(s.rows[2].picture.move);
  // A redrawn picture replaces the old one whole, so the pass number and the move are gone as
  // well.
  EXPECT_FALSE(s.rows[2].picture.pass);
  EXPECT_EQ(s.rows[4].picture.board, BoardKind::action);
  EXPECT_EQ(s.rows[7].picture.text, "An empty chat box over black.");
  EXPECT_EQ(s.rows[7].picture.board, BoardKind::made);
  // These eight indexes and the redrawn 2, 4 and 7 make up all eleven rows, so a change to any
  // other picture is caught.
  for (size_t k : {0, 1, 3, 5, 6, 8, 9, 10}) EXPECT_EQ(s.rows[k].picture, first.rows[k].picture) << k;
}

TEST(PrepSamples, TheStoryAndTheTreatmentOfNightWalk) {
  AVScript story = PrepFixtures::storyScript();
  ASSERT_EQ(story.rows.size(), 11u);
  EXPECT_EQ(story.sections.size(), 3u);
  EXPECT_EQ(story.kind, ScriptKind::story);
  EXPECT_EQ(story.revision, 3);
  EXPECT_EQ(story.pass, 1);
  double seconds = 0;
  for (const auto& r : story.rows) seconds += r.seconds;
  // The sum is compared exactly. Whole and half seconds add up without error in a double, while a
  // length such as 0.1 could make the total miss 51.
  EXPECT_EQ(seconds, 51);
  const std::string walker = PrepFixtures::walker;
  EXPECT_EQ(story.rows[5].sound.speaker, walker);
  EXPECT_EQ(story.rows[5].sound.ownWords, true);
  EXPECT_FALSE(story.rows[0].sound.ownWords);
  EXPECT_EQ(story.rows[9].sound.kind, HeardKind::silence);
  EXPECT_EQ(story.rows[9].sound.text, "");
  EXPECT_EQ(story.rows[0].picture.pass, 1);
  EXPECT_EQ(story.storyNotes,
            "## The idea\n\nA walk home that turns into a call.\n\n## The rules\n\nOne night, one take of the "
            "bridge.\n\n## Questions\n\n* Which bridge?");

  AVScript treatment = PrepFixtures::treatmentScript();
  // The treatment shares its source file and import time with the story but has its own, shorter
  // set of rows and its own notes.
  ASSERT_EQ(treatment.rows.size(), 5u);
  EXPECT_EQ(treatment.source->fileName, story.source->fileName);
  EXPECT_EQ(treatment.source->importedAt, story.source->importedAt);
  EXPECT_EQ(localClock(story.source->importedAt), "2026-11-02 21:05:00");
  EXPECT_NE(treatment.storyNotes, story.storyNotes);
  // The notes are optional, so they must be known to exist before the search below reads them.
  ASSERT_TRUE(treatment.storyNotes);
  EXPECT_NE(treatment.storyNotes->find("Do we hear her dad"), std::string::npos);
  ASSERT_TRUE(treatment.rows[0].question);
  EXPECT_EQ(treatment.rows[0].question->id, "ask-title");
  EXPECT_EQ(treatment.rows[0].question->choices.size(), 3u);
  EXPECT_EQ(treatment.rows[0].question->choices[0].recommended, true);
  EXPECT_FALSE(treatment.rows[0].question->choices[1].recommended);
  EXPECT_EQ(treatment.rows[0].question->choices[2].label, "No, I\u2019ll name it later");
  EXPECT_TRUE(treatment.rows[0].question->isOpen());
  ASSERT_TRUE(treatment.rows[3].question);
  EXPECT_EQ(treatment.rows[3].question->id, "ask-dad");
  // Five minutes after the import at 21:05, so the question is later than the script it belongs
  // to.
  EXPECT_EQ(localClock(treatment.rows[3].question->createdAt), "2026-11-02 21:10:00");
  EXPECT_FALSE(treatment.rows[1].question);
  // The two open questions are the ones on rows 1 and 4, which were looked at above.
  EXPECT_EQ(treatment.openQuestions().size(), 2u);
  // No lengths laid over the treatment.
  EXPECT_EQ(treatment.rows[4].sound.text, "The piano comes back, quieter.");
}
