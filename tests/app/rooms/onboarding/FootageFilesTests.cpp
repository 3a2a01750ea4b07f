#include "app/models/FootageFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::TestFolder;

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> names(const std::vector<fs::path>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.filename().string());
  return out;
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FootageFilesTest, RoutesDroppedFilesByKind) {
  TestFolder dir;
  struct Case {
    std::vector<std::string> dropped;
    std::vector<std::string> footage;
    std::vector<std::string> scripts;
    std::optional<std::string> film;
  };
  const std::vector<Case> cases = {
      // Stills dropped directly come last; unknown kinds are left out silently.
      {{"A.MOV", "b.wav", "c.JPG", "d.txt", "e.docx"}, {"A.MOV", "b.wav", "c.JPG"}, {"d.txt"}, std::nullopt},
      // By scalar value: capitals first, digits as text.
      {{"clip2.mov", "a.mov", "clip10.mov", "B.mov"}, {"B.mov", "a.mov", "clip10.mov", "clip2.mov"}, {}, std::nullopt},
      // The first film wins; films are never footage.
      {{"Old.korvessan", "x.mp4", "New.korvessan"}, {"x.mp4"}, {}, "Old.korvessan"},
      // Only the exact package extension is a film; nothing is deduplicated.
      {{"Film.KORVESSAN", "x.mp4", "x.mp4", "notes"}, {"x.mp4", "x.mp4"}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped.front());
    std::vector<fs::path> urls;
    for (const auto& n : c.dropped) urls.push_back(dir.path() / n);  // nothing need exist
    FootageDrop drop = FootageFiles::route(urls);
    EXPECT_EQ(names(drop.footage), c.footage);
    EXPECT_EQ(names(drop.scripts), c.scripts);
    EXPECT_EQ(drop.film ? std::optional(drop.film->filename().string()) : std::nullopt, c.film);
    EXPECT_TRUE(drop.places.empty());
  }
}

TEST(FootageFilesTest, ExpandsFoldersWithPlacesAndWithoutScriptsOrHiddenNames) {
  TestFolder dir;
  fs::path shoot = dir.path() / "Shoot";
  write(shoot / "Scene 1" / "B" / "take2.mov", "2");
  write(shoot / "Scene 1" / "B" / "take1.mov", "1");
  write(shoot / "notes.txt", "n");
  write(shoot / ".hidden.mov", "h");
  write(shoot / ".cache" / "inside.mov", "h");
  write(shoot / "frame.png", "p");
  write(shoot / "Inner.korvessan" / "clip.mov", "f");
  fs::create_directories(dir.path() / "elsewhere");
  write(dir.path() / "elsewhere" / "linked.mov", "l");
  fs::create_directory_symlink(dir.path() / "elsewhere", shoot / "link");
  write(dir.path() / "still.png", "s");
  write(dir.path() / "loose.txt", "t");

  FootageDrop drop = FootageFiles::route({shoot, dir.path() / "still.png", dir.path() / "loose.txt"});
  EXPECT_EQ(names(drop.footage), (std::vector<std::string>{"take1.mov", "take2.mov", "still.png"}));
  EXPECT_EQ(names(drop.scripts), std::vector<std::string>{"loose.txt"});
  EXPECT_FALSE(drop.film);
  ASSERT_EQ(drop.places.size(), 2u);
  const FootagePlace& place = drop.places.at((shoot / "Scene 1" / "B" / "take1.mov").string());
  EXPECT_EQ(place.scene, 1);
  EXPECT_EQ(place.setup, std::optional<std::string>("B"));
  EXPECT_TRUE(drop.places.contains((shoot / "Scene 1" / "B" / "take2.mov").string()));
}

// Each take of a folder is its own: scene and setup come from the folder,
// the take from the file's own name, or its rank in its setup folder when
// the names don't number the folder's takes apart. Placing every file alone
// says the same.
TEST(FootageFilesTest, EveryTakeOfAFolderHasItsOwnNumber) {
  struct Case {
    const char* folder;
    std::vector<std::pair<const char*, std::optional<int64_t>>> takes;
  };
  const std::vector<Case> cases = {
      // A scene folder with no setup: each file's name alone.
      {"Scene1", {{"harbour_take1.mov", 1}, {"harbour_take2.mov", 2}, {"harbour_take3.mov", 3}, {"wide.mov", {}}}},
      // A setup folder whose names number its takes apart.
      {"Scene 2/A - Wide", {{"b_t2.mov", 2}, {"a_t1.mov", 1}, {"c_t7.MOV", 7}}},
      // The same number twice: by rank, in the order a file browser lists them.
      {"Scene 3/B", {{"p_t1.mov", 3}, {"q_t1.mov", 4}, {"clip 10.mov", 2}, {"clip 9.mov", 1}}},
      // No numbers at all.
      {"Scene 4/C", {{"x.mov", 1}, {"y.mov", 2}}},
  };
  TestFolder dir;
  const fs::path shoot = dir.path() / "Shoot";
  std::vector<FootageFolders::Found> alone;
  for (const Case& c : cases)
    for (const auto& [name, take] : c.takes) {
      write(shoot / c.folder / name, name);
      alone.push_back({shoot / c.folder / name, shoot});
    }
  const auto out = FootageFiles::expand({shoot});
  const auto placed = FootageFolders::places(alone);
  for (const Case& c : cases)
    for (const auto& [name, take] : c.takes) {
      SCOPED_TRACE(std::string(c.folder) + "/" + name);
      const std::string key = (shoot / c.folder / name).string();
      ASSERT_TRUE(out.places.contains(key));
      EXPECT_EQ(out.places.at(key).take, take);
      EXPECT_EQ(out.places.at(key), placed.at(key));
    }
}

// Folders are read once per folder, not once per file: a shoot reached
// through a link gives the same places, and a clip that is a link leading
// out of the dropped folder is footage without a place.
TEST(FootageFilesTest, PlacesFollowLinksTheWayTheFilesLie) {
  TestFolder dir;
  write(dir.path() / "Shoot" / "Scene 3 Dock" / "B" / "take1.mov", "x");
  write(dir.path() / "Shoot" / "Scene 3 Dock" / "B" / "take2.mov", "x");
  write(dir.path() / "Elsewhere" / "Scene 9" / "stray.mov", "x");
  fs::create_directory_symlink(dir.path() / "Shoot", dir.path() / "Linked shoot");
  fs::create_symlink(dir.path() / "Elsewhere" / "Scene 9" / "stray.mov",
                     dir.path() / "Shoot" / "Scene 3 Dock" / "B" / "take3.mov");
  for (const fs::path& dropped : {dir.path() / "Shoot", dir.path() / "Linked shoot"}) {
    SCOPED_TRACE(dropped.filename().string());
    const auto out = FootageFiles::expand({dropped});
    EXPECT_EQ(names(out.footage), (std::vector<std::string>{"take1.mov", "take2.mov", "take3.mov"}));
    ASSERT_EQ(out.places.size(), 2u);
    for (const char* take : {"take1.mov", "take2.mov"}) {
      const auto& place = out.places.at((dropped / "Scene 3 Dock" / "B" / take).string());
      EXPECT_EQ(place.scene, 3);
      EXPECT_EQ(place.setup, std::optional<std::string>("B"));
    }
    EXPECT_FALSE(out.places.contains((dropped / "Scene 3 Dock" / "B" / "take3.mov").string()));
  }
}

// The walk reads what each entry is, not what its name suggests: a folder
// named like a clip is entered but is no clip, a link that leads nowhere is
// still the file it names, a link to a folder is never entered, and a script
// dropped beside its own folder stays no script.
TEST(FootageFilesTest, TheWalkGoesByWhatEachEntryIsNotItsName) {
  TestFolder dir;
  const fs::path shoot = dir.path() / "Shoot/";
  write(shoot / "Looks like.mov" / "inside.wav", "w");
  write(shoot / "Scene 2" / "A" / "TAKE1.MOV", "1");
  write(shoot / "Scene 2" / "script.fdx", "s");
  fs::create_symlink(dir.path() / "nowhere.mov", shoot / "Scene 2" / "A" / "dangling.mov");
  write(dir.path() / "Other" / "far.mov", "f");
  fs::create_directory_symlink(dir.path() / "Other", shoot / "Other.mov");
  ::mkfifo((shoot / "pipe.mov").c_str(), 0600);

  const auto out = FootageFiles::expand({shoot, shoot / "Scene 2" / "script.fdx"});
  EXPECT_EQ(names(out.footage), (std::vector<std::string>{"TAKE1.MOV", "dangling.mov", "inside.wav"}));
  EXPECT_TRUE(out.scripts.empty()) << "a script inside a dropped folder is not one of the drop's scripts";
  // Paths join the folder as dropped, without doubling its slash.
  EXPECT_EQ(out.footage.front().string(), (dir.path() / "Shoot" / "Scene 2" / "A" / "TAKE1.MOV").string());
  ASSERT_TRUE(out.places.contains(out.footage.front().string()));
  EXPECT_EQ(out.places.at(out.footage.front().string()).scene, 2);
}

TEST(FootageFilesTest, CopiesThroughAStagingFileAndReusesTheSameFile) {
  TestFolder dir;
  fs::path source = dir.path() / "in" / "clip.mov";
  write(source, "picture");
  fs::path folder = dir.path() / "Film" / "Footage";  // made on the way
  bool wrote = false;

  fs::path first = FootageFiles::copy(source, folder, FootageFiles::stagingFile(folder), &wrote);
  EXPECT_EQ(first, folder / "clip.mov");
  EXPECT_TRUE(wrote);
  // The same file again is the copy already there.
  EXPECT_EQ(FootageFiles::copy(source, folder, FootageFiles::stagingFile(folder), &wrote), first);
  EXPECT_FALSE(wrote);

  // A different file of the same name lands beside it.
  fs::path other = dir.path() / "in2" / "clip.mov";
  write(other, "another picture");
  EXPECT_EQ(FootageFiles::copy(other, folder, FootageFiles::stagingFile(folder), &wrote), folder / "clip 2.mov");
  EXPECT_TRUE(wrote);
  // A third, with clip.mov different and clip 2.mov identical, reuses clip 2.mov.
  EXPECT_EQ(FootageFiles::copy(other, folder, FootageFiles::stagingFile(folder)), folder / "clip 2.mov");
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"clip 2.mov", "clip.mov"}));

  // The same size but another date is not the same file.
  fs::path touched = dir.path() / "in3" / "clip.mov";
  write(touched, "picture");
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), old, 0), 0);
  EXPECT_EQ(FootageFiles::copy(touched, folder, FootageFiles::stagingFile(folder)), folder / "clip 3.mov");

  // Without an extension the number follows the name.
  // (Sizes differ: two files written in one clock tick share a date.)
  write(dir.path() / "in" / "notes", "a");
  write(folder / "notes", "bb");
  EXPECT_EQ(FootageFiles::copy(dir.path() / "in" / "notes", folder, FootageFiles::stagingFile(folder)),
            folder / "notes 2");
  EXPECT_EQ(std::count_if(fs::directory_iterator(folder), {},
                          [](const auto& e) { return e.path().extension() == ".copying"; }),
            0);
}

TEST(FootageFilesTest, AFailedCopyLeavesNoStagingFileAndNothingOverwritten) {
  TestFolder dir;
  fs::path folder = dir.path() / "Footage";
  write(folder / "clip.mov", "kept");
  // A source that cannot be read.
  fs::path missing = dir.path() / "gone.mov";
  EXPECT_THROW(FootageFiles::copy(missing, folder, FootageFiles::stagingFile(folder)), fs::filesystem_error);
  // A folder that cannot be made.
  write(dir.path() / "file", "x");
  write(dir.path() / "clip.mov", "new");
  EXPECT_THROW(FootageFiles::copy(dir.path() / "clip.mov", dir.path() / "file" / "sub", dir.path() / ".s.copying"),
               fs::filesystem_error);
  // A staging place that cannot be written.
  EXPECT_THROW(FootageFiles::copy(dir.path() / "clip.mov", folder, folder / "no" / ".s.copying"), fs::filesystem_error);
  EXPECT_EQ(listing(folder), std::vector<std::string>{"clip.mov"});
  std::ifstream kept(folder / "clip.mov");
  std::string bytes;
  kept >> bytes;
  EXPECT_EQ(bytes, "kept");
}

// The cards come from the mount table and the kernel's block devices: here a
// /sys of the test's own with a fixed disk, a removable SD reader's partition,
// a USB disk that doesn't call itself removable, and a memory file system.
TEST(FootageFilesTest, CardsAreTheRemovableAndUSBVolumesNeverTheStartUpDisk) {
  TestFolder dir;
  const fs::path sys = dir.path() / "sys";
  auto device = [&](const std::string& majorMinor, const std::string& path, std::optional<std::string> flag) {
    fs::path folder = sys / "devices" / path;
    fs::create_directories(folder);
    if (flag) write(folder.parent_path() / "removable", *flag);
    fs::create_directories(sys / "dev/block");
    fs::create_symlink(folder, sys / "dev/block" / majorMinor);
  };
  device("8:1", "pci0000:00/ata1/block/sda/sda1", "0");
  device("179:1", "platform/mmc0/block/mmcblk0/mmcblk0p1", "1");
  device("8:17", "pci0000:00/usb2/2-1/block/sdb/sdb1", "0");
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw shared:12 - proc proc rw\n"
      "24 22 0:25 / /tmp rw shared:13 - tmpfs tmpfs rw\n"
      "31 22 179:1 / /media/dana/EOS\\040DIGITAL rw shared:40 - vfat /dev/mmcblk0p1 rw\n"
      "32 22 8:17 / /media/dana/SSD rw shared:41 - exfat /dev/sdb1 rw\n"
      "33 22 8:1 /home /home rw shared:42 - ext4 /dev/sda1 rw\n"
      "broken line\n";
  EXPECT_EQ(FootageFiles::cards(table, sys), (std::vector<fs::path>{"/media/dana/EOS DIGITAL", "/media/dana/SSD"}));
  EXPECT_TRUE(FootageFiles::cards("", sys).empty());

  // This machine's own table: whatever is mounted, "/" is never a card.
  const auto here = FootageFiles::cards();
  EXPECT_EQ(std::count(here.begin(), here.end(), fs::path("/")), 0);
}

}  // namespace
}  // namespace korvessan
