// The looks library on real folders: groups and their order, editor looks
// saved and read back, slugs, and the sentence of a LUT that can't be used.

#include "media/looks/LooksLibrary.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// A LUT of 17 points a side that changes nothing. 17 is the smallest size the library accepts, as
// the message expected for size 5 shows, so a file with this text lists without a problem.
const std::string identity17 = CubeLUT::identity(17, CubeLUT::Kind::threeD).text();

// The parent folders come first because an ofstream doesn't make them. The stream is a temporary
// that closes at the end of its statement, so the file is complete on disk when the path is
// returned.
fs::path writeLookFile(const fs::path& at, const std::string& text) {
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << text;
  return at;
}

// Keeps the order of the groups, so a comparison checks the sorting as well as the names. The
// overload below does the same for the looks inside one group.
std::vector<std::string> lookNames(const std::vector<LookGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.name);
  return out;
}

std::vector<std::string> lookNames(const LookGroup& group) {
  std::vector<std::string> out;
  for (const auto& l : group.looks) out.push_back(l.name);
  return out;
}

TEST(LooksLibrary, FoldersListAsGroupsInTheFileManagersOrder) {
  TestFolder temp;
  fs::path looks = temp / "Looks";
  // Nothing has made the folder yet: a missing looks folder gives an empty list, not an error.
  EXPECT_TRUE(LooksLibrary::folderGroups(looks).empty());
  writeLookFile(looks / "Camera" / "S-Log3.cube", identity17);
  EXPECT_TRUE(LooksLibrary::folderGroups(looks).empty());  // camera LUTs are never listed

  // Made out of order on purpose: numbers compare by value and case is ignored, so "look 3" falls
  // between "Look 2" and "Look 10". Only the exact spelling "Camera" is passed over; "camera"
  // lists like any other folder.
  for (const char* folder : {"look 3", "Look 10", "Look 2", "camera", "Made by the editor"})
    writeLookFile(looks / folder / "x.cube", identity17);
  // The empty folder, the text file and the dot file must leave no trace in the list. "GRADE.CUBE"
  // must, since the LUT extension counts in capitals too.
  fs::create_directories(looks / "Empty");
  writeLookFile(looks / "notes.txt", "no");
  writeLookFile(looks / ".hidden.cube", identity17);
  writeLookFile(looks / "GRADE.CUBE", identity17);
  writeLookFile(looks / "Broken.cube", "LUT_3D_SIZE 5\n");

  auto groups = LooksLibrary::folderGroups(looks);
  EXPECT_EQ(lookNames(groups), (std::vector<std::string>{"Your looks folder", "camera", "Look 2", "look 3", "Look 10",
                                                         "Made by the editor"}));
  const LookGroup& top = groups[0];
  ASSERT_EQ(top.looks.size(), 2u);
  // Looked up by name, because the order of the two files depends on their dates.
  auto grade = std::find_if(top.looks.begin(), top.looks.end(), [](const LookEntry& e) { return e.name == "GRADE"; });
  ASSERT_NE(grade, top.looks.end());
  EXPECT_EQ(grade->settings,
            (LookSettings{"GRADE", (looks / "GRADE.CUBE").string(), 1, {}, {}, "folder", std::nullopt}));
  EXPECT_FALSE(grade->problem);
  auto broken = std::find_if(top.looks.begin(), top.looks.end(), [](const LookEntry& e) { return e.name == "Broken"; });
  ASSERT_NE(broken, top.looks.end());
  // A LUT that can't be read stays in the list with its path and the reason, so it can be shown
  // instead of vanishing.
  EXPECT_EQ(broken->problem, "Can't read this LUT: size 5 is outside 17–65.");
  EXPECT_EQ(broken->settings.lut, (looks / "Broken.cube").string());
  // An ordinary folder with this name counts as the editor's group.
  EXPECT_TRUE(groups.back().byEditor());
  EXPECT_FALSE(groups[1].byEditor());
}

TEST(LooksLibrary, FilesOfOneDateGoByTheirNamesCapitalsFirst) {
  TestFolder temp;
  fs::path looks = temp / "Looks";
  writeLookFile(looks / "a.cube", identity17);
  writeLookFile(looks / "B.cube", identity17);
  // Where the file system keeps birth times both files have their own; the
  // order by date then holds whatever the names. The names decide between
  // equal dates only, which a copy with kept times gives.
  struct statx sa {
  }, sb{};
  // A return of 0 doesn't promise a birth time: stx_mask says which fields the file system really
  // filled in, so it is tested before stx_btime is used.
  ASSERT_EQ(::statx(AT_FDCWD, (looks / "a.cube").c_str(), 0, STATX_BTIME | STATX_BASIC_STATS, &sa), 0);
  ASSERT_EQ(::statx(AT_FDCWD, (looks / "B.cube").c_str(), 0, STATX_BTIME | STATX_BASIC_STATS, &sb), 0);
  auto order = lookNames(LooksLibrary::folderGroups(looks)[0]);
  // Nanoseconds matter here, as two files written one after the other usually share the same
  // second.
  bool sameBirth = (sa.stx_mask & STATX_BTIME) && (sb.stx_mask & STATX_BTIME) &&
                   sa.stx_btime.tv_sec == sb.stx_btime.tv_sec && sa.stx_btime.tv_nsec == sb.stx_btime.tv_nsec;
  if (!(sa.stx_mask & STATX_BTIME) || sameBirth) {
    // Capitals sort before small letters, so "B" leads "a" although a dictionary would have them
    // the other way round.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a"}));
  } else {
    EXPECT_EQ(order, (std::vector<std::string>{"a", "B"}));  // a was made first
  }
}

TEST(LooksLibrary, SlugsAreShortLowerCaseAndHyphenated) {
  const std::string seventy(70, 'a'), sixty(60, 'a'), fiftyNine(59, 'a');
  // Each run of other characters becomes one hyphen, none is left at either end, and a name with
  // nothing usable becomes "look". The cut to 60 comes after that trimming: 59 letters plus "-b"
  // is 61 long, and losing the "b" leaves a hyphen at the end.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Warm Dusk", "warm-dusk"}, {" Teal & Orange!! ", "teal-orange"}, {"Café Noir", "café-noir"}, {"***", "look"},
      {seventy, sixty},           {fiftyNine + "-b", fiftyNine + "-"},
  };
  for (const auto& [name, slug] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LooksLibrary::slug(name), slug);
  }
}

TEST(LooksLibrary, EditorLooksAreSavedBesideTheirLUTsAndReadBackAlike) {
  TestFolder temp;
  fs::path film = temp / "Film.korvessan";
  fs::path folder = film / "Editor" / "Looks";
  EXPECT_TRUE(LooksLibrary::groups(temp / "Looks", film).empty());

  // The LUT path and the "you" given here must both be replaced on saving: the cube handed over
  // decides the LUT, and the look becomes the editor's.
  LookSettings warm{"Warm", std::string("/elsewhere/ignored.cube"), 0.8, {{"grain", 0.5}}, {}, "you", "for the end"};
  CubeLUT cube = CubeLUT::identity(17, CubeLUT::Kind::threeD);
  LookEntry saved = LooksLibrary::saveEditorLook(warm, cube, folder);
  EXPECT_EQ(saved.path, (folder / "warm.cube").string());
  EXPECT_EQ(saved.settings.by, "editor");
  EXPECT_EQ(saved.settings.lut, (folder / "warm.cube").string());
  std::ifstream json(folder / "warm.json");
  std::string stored((std::istreambuf_iterator<char>(json)), {});
  // The JSON holds the bare file name of the LUT, while the settings handed back hold its full
  // path. Reading has to join the name to the folder again.
  EXPECT_EQ(
      stored,
      R"({"by":"editor","filters":{"grain":0.5},"lut":"warm.cube","name":"Warm","note":"for the end","options":{},"strength":0.8})");
  auto listed = LooksLibrary::editorLooks(folder);
  // warm.cube and warm.json together make one look, not two.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], saved);
  EXPECT_EQ(LooksLibrary::saveEditorLook(warm, cube, folder), saved);  // the same name: the same files

  LookSettings bang = warm;
  // "Warm!" has the same slug as "Warm" but is another look, so it gets a number instead of
  // overwriting the first one's files.
  bang.name = "Warm!";
  EXPECT_EQ(LooksLibrary::saveEditorLook(bang, cube, folder).path, (folder / "warm-2.cube").string());

  // Saved again without a cube: the old LUT goes, and the JSON file is the identity.
  LookEntry plain = LooksLibrary::saveEditorLook(warm, std::nullopt, folder);
  EXPECT_FALSE(fs::exists(folder / "warm.cube"));
  EXPECT_EQ(plain.path, (folder / "warm.json").string());
  EXPECT_FALSE(plain.settings.lut);

  // Read as the folder holds them: by "editor", bare LUT names in the folder,
  // unreadable files and other spellings of json passed over.
  writeLookFile(folder / "folder.json",
                R"({"name":"Other","lut":"missing.cube","strength":1,"filters":{},"options":{},"by":"folder"})");
  // Without "by" the file doesn't count as a look and is dropped silently, though the value of
  // "by" is replaced on reading, as "Other" shows.
  writeLookFile(folder / "noby.json", R"({"name":"NoBy","strength":1,"filters":{},"options":{}})");
  writeLookFile(folder / "upper.JSON", R"({"name":"Upper","strength":1,"filters":{},"options":{},"by":"you"})");
  auto all = LooksLibrary::editorLooks(folder);
  auto other = std::find_if(all.begin(), all.end(), [](const LookEntry& e) { return e.name == "Other"; });
  ASSERT_NE(other, all.end());
  EXPECT_EQ(other->settings.by, "editor");
  // A missing LUT doesn't drop the look; it becomes the look's problem, named with the full path.
  EXPECT_EQ(other->problem, "There's no LUT at " + (folder / "missing.cube").string() + ".");
  for (const auto& e : all) EXPECT_NE(e.name, "NoBy");
  for (const auto& e : all) EXPECT_NE(e.name, "Upper");
  auto groups = LooksLibrary::groups(temp / "Looks", film);
  // The looks folder still doesn't exist, so the film's own looks are the only group.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].byEditor());
  // The group holds a look without a LUT and one with a problem, so the round trip meets optional
  // fields both empty and filled.
  EXPECT_EQ(decode<LookGroup>(encode(groups[0])), groups[0]);
}

}  // namespace
}  // namespace korvessan
