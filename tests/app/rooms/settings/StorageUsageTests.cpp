// The library, the caches and the volume measured on folders made here, the
// sums checked against find's own count of blocks, and clearing.

#include "app/rooms/settings/StorageUsage.hpp"
#include "core/support/ByteFormat.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <fstream>
#include <random>

using namespace korvessan;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// Random bytes, so the file takes its length on disk.
void write(const fs::path& file, size_t bytes) {
  fs::create_directories(file.parent_path());
  std::mt19937 random{unsigned(bytes)};
  std::string data(bytes, '\0');
  for (char& c : data) c = char(random());
  std::ofstream(file, std::ios::binary) << data;
}

// find's allocated bytes of the regular files under a folder.
std::int64_t found(const fs::path& folder) {
  ChildLaunch how;
  how.program = "find";
  how.arguments = {folder.string(), "-type", "f", "-printf", "%b\n"};
  ChildRun run = ChildProcesses::run(how);
  EXPECT_EQ(run.termination.status, 0) << run.errors;
  std::int64_t blocks = 0;
  std::istringstream lines(run.output);
  for (std::int64_t n; lines >> n;) blocks += n;
  return blocks * 512;
}

std::int64_t slice(const StorageUsage& usage, const std::string& name) {
  for (const UsageSlice& s : usage.slices)
    if (s.name == name) return s.bytes;
  return -1;
}

std::vector<std::string> names(const StorageUsage& usage) {
  std::vector<std::string> out;
  for (const UsageSlice& s : usage.slices) out.push_back(s.name);
  return out;
}

struct Disk {
  TestFolder root;
  fs::path library = root / "Videos" / "Korvessan";
  fs::path caches = root / "caches";
  fs::path home = root / "home";
  Disk() {
    fs::create_directories(library);
    fs::create_directories(caches);
    fs::create_directories(home);
  }
  StorageUsage measure() const { return StorageUsage::measure(library, caches, home); }
};

}  // namespace

TEST(StorageUsage, AFilmsFootageAndLooseFilesAreCopiedFootageAndTheRestIsFilms) {
  Disk disk;
  const fs::path film = disk.library / "Night Ferry.korvessan";
  write(film / "Footage" / "A001.mov", 5'000'000);
  write(film / "Footage" / "Day 2" / "A002.mov", 3'000'000);
  write(film / "project.sqlite", 1'500'000);
  write(film / ".hidden" / "state", 500'000);
  write(disk.library / "loose.mov", 3'000'000);
  // Capital letters make no film: all of it is copied footage.
  write(disk.library / "Old.KORVESSAN" / "project.sqlite", 100'000);
  // A film without footage is all film.
  write(disk.library / "Harbour.korvessan" / "project.sqlite", 200'000);

  const StorageUsage usage = disk.measure();
  EXPECT_EQ(names(usage), (std::vector<std::string>{"Copied footage", "Films", "Render cache"}));
  const std::int64_t footage = found(film / "Footage");
  EXPECT_EQ(slice(usage, "Copied footage"),
            footage + found(disk.library / "loose.mov") + found(disk.library / "Old.KORVESSAN"));
  EXPECT_EQ(slice(usage, "Films"), found(film) - footage + found(disk.library / "Harbour.korvessan"));
  EXPECT_EQ(ByteFormat::storage(slice(usage, "Copied footage")), "11.1 MB");
  EXPECT_EQ(ByteFormat::storage(slice(usage, "Films") - found(disk.library / "Harbour.korvessan")), "2 MB");
  EXPECT_EQ(usage.slices[0].steel, 9);
  EXPECT_EQ(usage.slices[1].steel, 8);
  EXPECT_EQ(usage.slices[2].steel, 6);

  // The film of 10 MB holding 8 MB of footage beside the loose 3 MB alone.
  fs::remove_all(disk.library / "Old.KORVESSAN");
  fs::remove_all(disk.library / "Harbour.korvessan");
  const StorageUsage alone = disk.measure();
  EXPECT_EQ(slice(alone, "Copied footage"), footage + found(disk.library / "loose.mov"));
  EXPECT_EQ(slice(alone, "Films"), found(film) - footage);
  EXPECT_EQ(ByteFormat::storage(slice(alone, "Copied footage")), "11 MB");
  EXPECT_EQ(ByteFormat::storage(slice(alone, "Films")), "2 MB");
}

TEST(StorageUsage, NothingMeasuredGivesFilmsAndTheRenderCacheAtZero) {
  Disk disk;
  StorageUsage usage = disk.measure();
  EXPECT_EQ(names(usage), (std::vector<std::string>{"Films", "Render cache"}));
  EXPECT_EQ(slice(usage, "Films"), 0);
  EXPECT_EQ(usage.renderCache, 0);
  // A library that isn't there yet measures the home folder's volume.
  fs::remove_all(disk.library);
  usage = disk.measure();
  struct statvfs info {};
  ASSERT_EQ(::statvfs(disk.home.c_str(), &info), 0);
  EXPECT_EQ(usage.capacity, std::int64_t(info.f_blocks) * std::int64_t(info.f_frsize));
  EXPECT_GT(usage.free, 0);
  EXPECT_LE(usage.free, usage.capacity);
  EXPECT_FALSE(usage.volume.empty());
  // Nothing to read at all: the volume's figures stand in.
  const StorageUsage none = StorageUsage::measure(disk.root / "no", disk.root / "none", disk.root / "nobody");
  EXPECT_EQ(none.volume, "this computer");
  EXPECT_EQ(none.capacity, 1);
  EXPECT_EQ(none.free, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(names(none), (std::vector<std::string>{"Films", "Render cache"}));
}

TEST(StorageUsage, OnlyTheFiveCacheFoldersAreCountedAndCleared) {
  Disk disk;
  const fs::path open = disk.caches / "project-open";
  const fs::path other = disk.caches / "project-other";
  for (const fs::path& film : {open, other})
    for (const std::string& name : StorageUsage::cacheFolders()) write(film / name / "a.bin", 100'000);
  write(other / "Other" / "keep.bin", 200'000);
  write(disk.caches / "loose.bin", 200'000);

  std::int64_t five = 0;
  for (const fs::path& film : {open, other})
    for (const std::string& name : StorageUsage::cacheFolders()) five += found(film / name);
  const StorageUsage usage = disk.measure();
  EXPECT_EQ(usage.renderCache, five);
  EXPECT_EQ(slice(usage, "Render cache"), five);

  // What a clearing would remove is what it removes: the open film's
  // "Render" and "Audio" are not offered.
  const fs::path openWritten = disk.caches / "project-other" / ".." / "project-open" / "";
  const std::int64_t kept = found(open / "Render") + found(open / "Audio");
  EXPECT_EQ(StorageUsage::clearable(std::nullopt, disk.caches), five);
  EXPECT_EQ(StorageUsage::clearable(openWritten, disk.caches), five - kept);

  // The open film is named however its path is written.
  StorageUsage::clearRenderCache(openWritten, disk.caches);
  EXPECT_EQ(StorageUsage::clearable(openWritten, disk.caches), 0) << "nothing is left to offer";
  for (const char* name : {"Frames", "Previews", "Feedback"}) EXPECT_FALSE(fs::exists(open / name)) << name;
  for (const char* name : {"Render", "Audio"}) EXPECT_TRUE(fs::exists(open / name)) << name;
  for (const std::string& name : StorageUsage::cacheFolders()) EXPECT_FALSE(fs::exists(other / name)) << name;
  EXPECT_TRUE(fs::exists(other / "Other" / "keep.bin"));
  EXPECT_TRUE(fs::exists(disk.caches / "loose.bin"));
  EXPECT_EQ(disk.measure().renderCache, found(open / "Render") + found(open / "Audio"));

  // A folder outside the caches keeps nothing.
  StorageUsage::clearRenderCache(disk.root / "project-open", disk.caches);
  EXPECT_FALSE(fs::exists(open / "Render"));
  EXPECT_EQ(disk.measure().renderCache, 0);
}

TEST(StorageUsage, ALinkIsNeitherCountedNorCleared) {
  Disk disk;
  const fs::path outside = disk.root / "elsewhere";
  for (const std::string& name : StorageUsage::cacheFolders()) write(outside / name / "precious.bin", 100'000);
  // A film's cache that is a link, and a cache folder that is one.
  fs::create_directory_symlink(outside, disk.caches / "project-linked");
  fs::create_directories(disk.caches / "project-film");
  fs::create_directory_symlink(outside / "Frames", disk.caches / "project-film" / "Frames");
  write(disk.caches / "project-film" / "Render" / "r.bin", 100'000);
  // A link in the library, and one inside a film.
  fs::create_directory_symlink(outside, disk.library / "Linked.korvessan");
  fs::create_directory_symlink(outside, disk.library / "shortcut");
  write(disk.library / "Night.korvessan" / "project.sqlite", 100'000);
  fs::create_directory_symlink(outside, disk.library / "Night.korvessan" / "Footage");

  const StorageUsage usage = disk.measure();
  EXPECT_EQ(usage.renderCache, found(disk.caches / "project-film" / "Render"));
  EXPECT_EQ(names(usage), (std::vector<std::string>{"Films", "Render cache"}));
  EXPECT_EQ(slice(usage, "Films"), found(disk.library / "Night.korvessan"));
  EXPECT_EQ(StorageUsage::size(disk.library / "shortcut"), 0);

  StorageUsage::clearRenderCache(std::nullopt, disk.caches);
  for (const std::string& name : StorageUsage::cacheFolders())
    EXPECT_TRUE(fs::exists(outside / name / "precious.bin")) << name;
  EXPECT_TRUE(fs::is_symlink(disk.caches / "project-film" / "Frames"));
  EXPECT_FALSE(fs::exists(disk.caches / "project-film" / "Render"));
}
