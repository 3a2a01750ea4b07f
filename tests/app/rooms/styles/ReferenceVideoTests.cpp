// Reference videos in their folders: which texts name a video, fetching a
// file or a link (with a stand-in yt-dlp), the downloader's description, and
// clearing videos and studies away again, all on temp folders.
#include "app/models/ReferenceVideo.hpp"
#include "core/KorvessanError.hpp"
#include "media/studies/VideoDownloader.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// Runs the reference video code on temp folders: telling videos from other texts, linking a local
// file, downloading a link, reading the downloader's description and removing what was fetched.
// The fetch tests put a shell script where VideoDownloader looks for its tool, and the script
// notes the link it was given in a file the tests read back. Small helpers write, read and list
// files. The clearing tests also check that a file reached through a link keeps its content when
// the link is removed.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as empty text, so a comparison with expected content fails
// without an exception.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists direct entries only, so a folder counts as one name. The set makes the order of the
// directory irrelevant; a missing folder throws.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

TEST(ReferenceVideoIsVideo, KnownSitesByHostAndMovieFilesByType) {
  struct Case {
    const char* text;
    bool video;
  };
  // A link is judged by its host, whatever its capitals, and a known site must be the end of the
  // host at a dot: m.YOUTUBE.com passes, notvimeo.com and a host that merely starts with vimeo.com
  // do not. The extension counts only for plain paths, so clip.mp4 on another site and the file:
  // link are both refused.
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=abc", true},
      {"https://m.YOUTUBE.com/watch?v=abc", true},
      {"https://YOUTU.BE/abc", true},
      {"https://player.vimeo.com/video/1", true},
      {"https://vimeo.com.evil.example/1", false},
      {"https://notvimeo.com/1", false},
      {"https://example.com/clip.mp4", false},
      {"https://x.com/someone/status/1", true},
      {"https://twitter.com/someone/status/1", true},
      {"file:///home/me/clip.mov", false},
      {"https://", false},
      {"/home/me/clip.mov", true},
      {"/home/me/clip.MP4", true},
      {"/home/me/clip.webm", true},
      {"/home/me/song.mp3", false},
      {"/home/me/still.png", false},
      {"/home/me/clip", false},
      {"/home/me/clip.nosuchtype", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReferenceVideo::isVideo(c.text), c.video);
  }
}

TEST(ReferenceVideoIsFolderName, IdsThatWouldLeaveTheReferencesFolder) {
  struct Case {
    std::string id;
    bool ok;
  };
  // An id has to be a single folder name. Only the whole names "." and ".." are refused, so
  // "..hidden" passes. The explicit length 3 keeps the zero byte in the string; without it the
  // text would end at "a".
  const Case cases[] = {{"3F2A-11", true},
                        {"", false},
                        {".", false},
                        {"..", false},
                        {"../..", false},
                        {"a/b", false},
                        {std::string("a\0b", 3), false},
                        {"..hidden", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ReferenceVideo::isFolderName(c.id), c.ok);
  }
}

TEST(StyleVideoValue, EqualityAndHashOverIdLinkAndFile) {
  const StyleVideo a{"1", "", std::nullopt};
  const std::hash<StyleVideo> hash;
  EXPECT_EQ(a, (StyleVideo{"1", "", std::nullopt}));
  EXPECT_NE(a, (StyleVideo{"1", "", fs::path("")})) << "an absent file equals only an absent file";
  // Unequal values may share a hash in general; these pairs check that the file and the link both
  // feed into it.
  EXPECT_NE(hash(a), hash(StyleVideo{"1", "", fs::path("")}));
  EXPECT_NE(a, (StyleVideo{"2", "", std::nullopt}));
  EXPECT_NE(hash(a), hash(StyleVideo{"1", "x", std::nullopt}));
  // Each call makes a fresh id, so two videos of the same link are not equal.
  EXPECT_NE(StyleVideo::ofLink("x").id, StyleVideo::ofLink("x").id);
  // What counts is which field was filled, not how the text looks: the same path given as a link
  // is no file.
  EXPECT_TRUE(StyleVideo::ofFile("/a.mov").isFile());
  EXPECT_FALSE(StyleVideo::ofLink("/a.mov").isFile());
}

// A stand-in for yt-dlp, the program's own copy confirmed current: records
// the link it was given and writes the file its output template names.
class ReferenceVideoFetch : public ::testing::Test {
protected:
  // Has to stay first, because the initializers of the variables below build their paths from it.
  TestFolder temp;
  ScopedEnv home{"HOME", (temp / "home").string()};
  ScopedEnv tools{"KORVESSAN_TOOLS_DIR", (temp / "tools").string()};
  // Points at this machine, so a lookup of the tool's release would not go out to the network.
  ScopedEnv release{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  ScopedEnv testing{"KORVESSAN_TESTING", "1"};

  void SetUp() override {
    const fs::path tool = VideoDownloader::tool();
    // The argument after -o is the output template and the last argument is the link. The
    // extension placeholder becomes mp4, which is why a fetched link ends up as video.mp4.
    writeText(tool, R"sh(#!/bin/sh
here=$(dirname "$0")
out=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then out="$argument"; fi
  previous="$argument"
  last="$argument"
done
printf '%s\n' "$last" >> "$here/links"
printf 'video' > "$(printf '%s' "$out" | sed -e 's/%(ext)s/mp4/')"
)sh");
    ::chmod(tool.c_str(), 0755);
    VideoDownloader::touch();
  }
  // The script appends one line per run, so a missing file means the tool was never started.
  fs::path links() const { return VideoDownloader::tool().parent_path() / "links"; }
  // Catches only KorvessanError; another exception goes through and fails the test. When nothing
  // is thrown, code keeps its old value.
  static std::string errorOf(const std::function<void()>& call, std::string* code = nullptr) {
    try {
      call();
    } catch (const KorvessanError& e) {
      if (code) *code = e.code();
      return e.message();
    }
    return "(no error)";
  }
};

TEST_F(ReferenceVideoFetch, AFileIsLinkedUnderItsOwnExtension) {
  struct Case {
    const char* name;
    std::string file;
    std::string link;  // ignored for a file video
    std::string entry;
  };
  const Case cases[] = {
      {"no extension", "clip", "", "video.mov"},
      {"capitals kept", "Clip.MP4", "", "video.MP4"},
      {"a link beside the file is ignored", "b.webm", "https://vimeo.com/1", "video.webm"},
      {"a file that no longer exists", "gone.mkv", "", "video.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp / "films" / c.file;
    // gone.mkv is never written, so its link points at nothing: fetch links a file without
    // requiring that it exists.
    if (c.file != "gone.mkv") writeText(file, "frames");
    const fs::path folder = temp / "film" / "Editor" / "Learn" / c.name;
    StyleVideo video = StyleVideo::ofFile(file);
    video.link = c.link;
    const ReferenceVideo::Fetched fetched = ReferenceVideo::fetch(video, folder);
    EXPECT_EQ(fetched.video, folder / c.entry);
    EXPECT_FALSE(fetched.downloaded);
    // is_symlink looks at the link itself and so holds for the missing file too, where exists
    // would follow the link and say no.
    EXPECT_TRUE(fs::is_symlink(fetched.video));
    EXPECT_EQ(fs::read_symlink(fetched.video), file);
  }
  EXPECT_FALSE(fs::exists(links())) << "no file asked the downloader";
}

TEST_F(ReferenceVideoFetch, AnEntryOfTheLinksNameIsNeverReplaced) {
  const fs::path file = temp / "take.mov";
  writeText(file, "frames");
  const fs::path folder = temp / "Editor" / "References" / "r1";
  writeText(folder / "video.mov", "someone else's");
  std::string code;
  // The name is already taken by an ordinary file, so fetch has to report an error and leave the
  // content alone.
  EXPECT_NE(errorOf([&] { ReferenceVideo::fetch(StyleVideo::ofFile(file), folder); }, &code), "(no error)");
  EXPECT_EQ(code, "file_error");
  EXPECT_EQ(readText(folder / "video.mov"), "someone else's");
  // Clearing the folder first is what lets a second fetch into it succeed.
  ReferenceVideo::removeVideo(folder);
  EXPECT_NO_THROW(ReferenceVideo::fetch(StyleVideo::ofFile(file), folder));
  EXPECT_TRUE(fs::is_symlink(folder / "video.mov"));
}

TEST_F(ReferenceVideoFetch, LinksAreTrimmedAndEmptyOnesRefusedBeforeTheDownloader) {
  for (const char* link : {"", "  \n", "\t"}) {
    SCOPED_TRACE(link);
    std::string code;
    EXPECT_EQ(errorOf([&] { ReferenceVideo::fetch(StyleVideo::ofLink(link), temp / "empty"); }, &code),
              "That isn’t a link to a video.");
    EXPECT_EQ(code, "bad_link");
  }
  // No links file after three refusals shows that the blank links were caught before the tool ran.
  EXPECT_FALSE(fs::exists(links()));

  const fs::path folder = temp / "Editor" / "References" / "r2";
  const ReferenceVideo::Fetched fetched =
      ReferenceVideo::fetch(StyleVideo::ofLink("  https://vimeo.com/76979871 \n"), folder);
  EXPECT_TRUE(fetched.downloaded);
  EXPECT_EQ(fetched.video, folder / "video.mp4");
  // One line without the spaces: the link was trimmed before it was handed over, and the tool ran
  // once.
  EXPECT_EQ(readText(links()), "https://vimeo.com/76979871\n");
}

TEST(ReferenceVideoAbout, OnlyTextValuesOfTheDescription) {
  TestFolder temp;
  struct Case {
    const char* name;
    std::optional<std::string> info;  // none: no file
    std::optional<std::string> title, by;
    std::vector<std::string> credits;
  };
  // A missing or unreadable description gives empty values, not an error. Values that aren't text
  // are skipped one at a time: the title 3 is dropped, and Mo, 4, Lu becomes "Mo, Lu". Of the two
  // description lines only the music line becomes a credit. An empty artists list still gives a
  // credit, with nothing after "by".
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt, std::nullopt, {}},
      {"not JSON", "{nope", std::nullopt, std::nullopt, {}},
      {"a number as title, the uploader as maker",
       R"({"title": 3, "uploader": "Ana", "track": "Night Drive", "artists": ["Mo", 4, "Lu"]})",
       std::nullopt,
       "Ana",
       {"“Night Drive” by Mo, Lu"}},
      {"channel before uploader, artist before artists",
       R"({"title": "Desk tour", "channel": "Studio", "uploader": "Ana", "artist": "Kai", "artists": ["Mo"],
           "track": "Loop", "description": "Shot in one day.\nMusic: Loop by Kai"})",
       "Desk tour",
       "Studio",
       {"“Loop” by Kai", "Music: Loop by Kai"}},
      {"an empty artists list", R"({"track": "Hum", "artists": []})", std::nullopt, std::nullopt, {"“Hum” by "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp / c.name;
    fs::create_directories(folder);
    if (c.info) writeText(folder / "video.info.json", *c.info);
    const ReferenceVideo::About about = ReferenceVideo::about(folder);
    EXPECT_EQ(about.title, c.title);
    EXPECT_EQ(about.by, c.by);
    EXPECT_EQ(about.credits, c.credits);
  }
}

TEST(ReferenceVideoClearing, TheVideoGoesAndTheStudyStays) {
  TestFolder temp;
  const fs::path folder = temp / "Editor" / "References" / "r1";
  for (const char* name : {"video.mp4", "video.info.json", "video.f137.mp4.part", "study.json", "study.md",
                           "transcript.txt", "sheet-1.jpg", "frames/frame-0001.00.jpg"})
    writeText(folder / name, "x");
  // The partial download and the whole frames folder go with the video, but video.info.json stays
  // although its name also starts with "video.".
  ReferenceVideo::removeVideo(folder);
  EXPECT_EQ(names(folder),
            (std::set<std::string>{"video.info.json", "study.json", "study.md", "transcript.txt", "sheet-1.jpg"}));

  // A linked video: the link goes, the director's file stays.
  const fs::path mine = temp / "Mine" / "take.mov";
  writeText(mine, "mine");
  const fs::path linked = temp / "Editor" / "Learn" / "run-1";
  fs::create_directories(linked);
  fs::create_symlink(mine, linked / "video.mov");
  // Here frames is itself a link to the director's folder. Removal has to delete the link without
  // following it, or take.mov would be lost.
  fs::create_directory_symlink(temp / "Mine", linked / "frames");
  ReferenceVideo::removeVideo(linked);
  EXPECT_TRUE(names(linked).empty());
  EXPECT_EQ(readText(mine), "mine");

  ReferenceVideo::removeVideo(temp / "no such folder");  // nothing to do, no report
}

TEST(ReferenceVideoClearing, CleanUpKeepsOnlyTheBriefsReferences) {
  TestFolder temp;
  const fs::path film = temp / "Film.korvessan";
  // The film folder doesn't exist yet, and cleaning up must not create it.
  ReferenceVideo::cleanUp(Brief{}, film);  // no references folder: nothing happens
  EXPECT_FALSE(fs::exists(film));

  const fs::path references = film / "Editor" / "References";
  writeText(references / "kept" / "study.json", "{}");
  writeText(references / "gone" / "study.json", "{}");
  writeText(references / "stray-file", "x");
  const fs::path outside = temp / "outside.mov";
  writeText(outside, "mine");
  // Entries that aren't folders are cleared as well: the stray file goes, and this link goes
  // without touching its target.
  fs::create_symlink(outside, references / "linked");
  Brief brief;
  // The folder is matched by the reference's id "kept", not by its title "Kept".
  brief.references.push_back(BriefReference{"kept", "Kept", "", std::nullopt});
  ReferenceVideo::cleanUp(brief, film);
  EXPECT_EQ(names(references), std::set<std::string>{"kept"});
  EXPECT_EQ(readText(outside), "mine");

  ReferenceVideo::cleanUp(Brief{}, film);
  // The references folder itself remains, only emptied; listing it would throw if it were gone.
  EXPECT_TRUE(names(references).empty());
}

}  // namespace
