/*
 * Runs the brief form's text and layout functions against tables of inputs and expected results,
 * with no film, store or window. The functions read a typed length, spot a quote, turn a file or
 * link into a reference, wrap items into rows and cut a text to its first sentences. No state
 * passes between the tests, so they can run in any order. A trace names the row at work, so a
 * failure points to its input.
 */
#include "app/rooms/onboarding/BriefForm.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace korvessan {
namespace {

TEST(BriefFormSeconds, ReadsMinutesAndColonPiecesAndRefusesWhatIsNoLength) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // Empty pieces between colons are skipped, then one piece left counts minutes and more count in
  // sixties: "1:02:03" is 3600 + 120 + 3 = 3723, while ":30" has one piece and gives 30 * 60 =
  // 1800. Later pieces have no upper limit, so "1:75" is 60 + 75 = 135. Spaces, tabs and Unicode
  // spaces around a piece are dropped, but a newline refuses the text. "1e307" is a finite double
  // until the step to seconds, where 6e308 passes the largest double and the length is refused.
  const Case cases[] = {
      {"", std::nullopt},
      {":", std::nullopt},
      {":::", std::nullopt},
      {"3", 180},
      {" \t3 \t", 180},
      {"1.5", 90},
      {"2", 120},
      {"1:30", 90},
      // A bare number counts minutes, a leading zero and all.
      {"0130", 7800},
      {" 0130 ", 7800},
      {"030", 1800},
      {"01000", 60000},
      {"90", 5400},
      {"130", 7800},
      {"01.5", 90},
      {" 1 : 30 ", 90},
      {"\u00A01:30\u2009", 90},
      {"1::30", 90},
      {"0:07.5", 7.5},
      {"1:02:03", 3723},
      {"1:75", 135},
      {":30", 1800},
      {"::30", 1800},
      {"1:", 60},
      {"1:30:", 90},
      {"-1", -60},
      {"+2", 120},
      {"1e1", 600},
      {".5", 30},
      {"2:x", std::nullopt},
      {"1,5", std::nullopt},
      {"3\n", std::nullopt},
      {"90s", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1-2", std::nullopt},
      // Never infinite, never not-a-number: a brief holding one can't be saved.
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"nan", std::nullopt},
      {"infinity", std::nullopt},
      {"0x1A", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1e308:1e308", std::nullopt},
      {"1e307", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const auto got = BriefForm::seconds(c.text);
    // This has to stop the test on a mismatch, since the comparison below reads the value inside
    // got.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? *got : 0);
    if (c.want) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
}

TEST(BriefFormQuote, OnlyTheLastCharacterCounts) {
  struct Case {
    const char* text;
    bool quote;
  };
  // A full stop, question mark, exclamation mark, straight quote or closing curly quote at the
  // very end makes a quote. Nothing is trimmed first, so a trailing space makes it false, and so
  // does a combining accent after the stop.
  const Case cases[] = {
      {"", false},
      {"the walk to the car", false},
      {"I never wanted this.", true},
      {"Why now?", true},
      {"Go!", true},
      {"\u201CKeep it\u201D", true},
      {"\"Keep it\"", true},
      {"Ends here. ", false},
      {"Opening \u201C", false},
      {"Accent .\u0301", false},
      {"It's", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BriefForm::isQuote(c.text), c.quote);
  }
}

TEST(BriefFormReference, FilesAndLinksGiveTheirTitlesPathsAndFreshIds) {
  // The id is "ref-" and then lowercase hex digits grouped as in a UUID, 8-4-4-4-12.
  const std::regex id("ref-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  struct Case {
    QUrl url;
    std::string title;
    std::string path;
  };
  // A file's title is its name without the last extension, so "still.final.jpg" keeps
  // "still.final" and "README" stays whole. A web link's title is host and path, while its path
  // keeps the whole link, user, port and query included.
  const Case cases[] = {
      {QUrl::fromLocalFile("/Footage/refs/Night drive.mov"), "Night drive", "/Footage/refs/Night drive.mov"},
      {QUrl::fromLocalFile("/Footage/refs/still.final.jpg"), "still.final", "/Footage/refs/still.final.jpg"},
      {QUrl::fromLocalFile("/Footage/refs/README"), "README", "/Footage/refs/README"},
      {QUrl("https://user@vimeo.com:8080/channels/staff%20picks/123?t=30#top"), "vimeo.com/channels/staff%20picks/123",
       "https://user@vimeo.com:8080/channels/staff%20picks/123?t=30#top"},
      {QUrl("https://www.youtube.com/watch?v=abc"), "www.youtube.com/watch", "https://www.youtube.com/watch?v=abc"},
      {QUrl("mailto:someone@example.com"), "someone@example.com", "mailto:someone@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toString().toStdString());
    // The same URL is turned into a reference twice to show that the id is made anew on each call
    // and not worked out from the link.
    const BriefReference a = BriefForm::reference(c.url);
    const BriefReference b = BriefForm::reference(c.url);
    EXPECT_EQ(a.title, c.title);
    EXPECT_EQ(a.path, c.path);
    EXPECT_EQ(a.why, "");
    EXPECT_TRUE(std::regex_match(a.id, id)) << a.id;
    EXPECT_NE(a.id, b.id);
  }
}

// A link's title is its host and path as the link was written: the host's
// letters as they came and its escapes kept, with no scheme, user, port,
// query or fragment; the whole link is its path.
TEST(BriefFormReference, ALinksTitleIsItsHostAndPathAsWritten) {
  struct Case {
    const char* written;
    const char* title;
  };
  // Escapes stay even where they stand for plain letters, so "%41" doesn't become "A". An IPv6
  // host keeps its brackets when its port goes, and a mail link, having no host, gives the address
  // alone.
  const Case cases[] = {
      {"https://Vimeo.com/Watch", "Vimeo.com/Watch"},
      {"https://example.com/a%7Eb", "example.com/a%7Eb"},
      {"https://EXAMPLE.com/caf%C3%A9/%41", "EXAMPLE.com/caf%C3%A9/%41"},
      {"https://user:pw@Vimeo.com:8080/channels/staff%20picks?t=30#top", "Vimeo.com/channels/staff%20picks"},
      {"http://[::1]:8080/clip", "[::1]/clip"},
      {"https://vimeo.com", "vimeo.com"},
      {"https://vimeo.com#top", "vimeo.com"},
      {"mailto:someone@example.com", "someone@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const QString written = QString::fromUtf8(c.written);
    EXPECT_EQ(BriefForm::hostAndPath(c.written), c.title);
    // QUrl lowers the case of a host and can decode escapes, so the link's own text goes in beside
    // it; title and path are both taken from that text.
    const BriefReference link = BriefForm::reference(QUrl(written), written);
    EXPECT_EQ(link.title, c.title);
    EXPECT_EQ(link.path, c.written);
  }
}

TEST(BriefFormFlow, WrapsOnlyItemsThatAreNotFirstOnTheirRow) {
  using S = BriefForm::Size;
  // One Size type serves for items, origins and the whole: in an origin, width is the distance
  // from the left and height the distance from the top.
  struct Case {
    const char* name;
    std::vector<S> items;
    std::optional<double> width;
    std::vector<S> origins;
    S size;
  };
  // The gap is 6 both across and down. 100 + 6 + 94 = 200 just fits, while 95 makes 201 and wraps
  // to 26 + 6 = 32, for a total height of 32 + 26 = 58. A row's height is its tallest item's, so
  // 40 + 6 puts the next row at 46. When a width is given it is also the width reported, even when
  // a 500 wide item runs past it.
  const Case cases[] = {
      {"nothing, width given", {}, 300, {}, {300, 0}},
      {"nothing, no width", {}, std::nullopt, {}, {0, 0}},
      {"no width: one row, no trailing spacing",
       {{50, 26}, {70, 26}, {400, 26}},
       std::nullopt,
       {{0, 0}, {56, 0}, {132, 0}},
       {532, 26}},
      {"exact fit stays", {{100, 26}, {94, 26}}, 200, {{0, 0}, {106, 0}}, {200, 26}},
      {"one past wraps", {{100, 26}, {95, 26}}, 200, {{0, 0}, {0, 32}}, {200, 58}},
      {"too wide first stays and overflows", {{500, 26}, {50, 26}}, 200, {{0, 0}, {0, 32}}, {200, 58}},
      {"too wide later starts a row", {{50, 26}, {500, 26}}, 200, {{0, 0}, {0, 32}}, {200, 58}},
      {"next row below the tallest", {{50, 40}, {50, 20}, {150, 26}}, 200, {{0, 0}, {56, 0}, {0, 46}}, {200, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = BriefForm::flow(c.items, 6, c.width);
    // The loop indexes both lists by the expected count, so a shorter result must stop the test
    // here.
    ASSERT_EQ(got.origins.size(), c.origins.size());
    for (size_t i = 0; i < c.origins.size(); ++i) {
      EXPECT_DOUBLE_EQ(got.origins[i].width, c.origins[i].width) << i;
      EXPECT_DOUBLE_EQ(got.origins[i].height, c.origins[i].height) << i;
    }
    EXPECT_DOUBLE_EQ(got.size.width, c.size.width);
    EXPECT_DOUBLE_EQ(got.size.height, c.size.height);
  }
}

TEST(BriefFormFirstSentences, StopsAfterTheCountedEnd) {
  struct Case {
    const char* text;
    const char* want;
  };
  // Each stop, question mark or exclamation mark counts as one end, so with two asked for "Wait...
  // then go." is cut after its second dot. A text with fewer ends comes back whole. Outer space is
  // trimmed, Unicode spaces too, but a newline between sentences stays.
  const Case cases[] = {
      {"", ""},
      {"Tired, then proud. Quiet, not triumphant! Then what?", "Tired, then proud. Quiet, not triumphant!"},
      {"  Only one sentence  ", "Only one sentence"},
      {"Wait... then go.", "Wait.."},
      {"One? Two.", "One? Two."},
      {"\tLine one.\nLine two. Three.", "Line one.\nLine two."},
      {"\u00A0Quiet.\u2003", "Quiet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BriefForm::firstSentences(c.text, 2), c.want);
  }
}

}  // namespace
}  // namespace korvessan
