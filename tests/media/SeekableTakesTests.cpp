/*
 * Adds takes to a real project in a temporary folder and checks which of them copyTakes replaces
 * with a copy inside the project. The takes it has dealt with are remembered as keys in a JSON
 * file, which a second run reads instead of testing them again. The last test pins down how such a
 * key is written.
 */
#include "core/Ids.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/MediaFixtures.hpp"
#include "media/copies/SeekableTakes.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::TestFolder;

// A file that can't be opened reads as an empty string.
std::string text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

MediaAsset take(ProjectStore& store, const fs::path& file) {
  MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  // The revision is read anew for each take, because adding the one before may have moved it on.
  Project film = store.addAsset(asset, false, std::nullopt, std::nullopt, store.revision(), newID("key"));
  // Answers the asset as the project holds it, since the keys compared later are built from it.
  return film.asset(asset.id);
}

TEST(SeekableTakes, SwitchesTakesThatNeedItOnceAndRemembersTheRest) {
  TestFolder folder;
  auto store = ProjectStore::create(folder / "Film.korvessan", "Film");
  fs::path outside = folder / "shoot";
  fs::create_directories(outside);
  for (std::string name : {"opengop.mov", "closedgop.mov", "patterns.mov", "still.png"})
    fs::copy_file(fixture(name), outside / name);
  // A real movie under another name: it has to pass the inspection in take() before it can go
  // missing.
  fs::copy_file(fixture("patterns.mov"), outside / "gone.mov");
  MediaAsset open = take(*store, outside / "opengop.mov");
  MediaAsset closed = take(*store, outside / "closedgop.mov");
  MediaAsset plain = take(*store, outside / "patterns.mov");
  take(*store, outside / "still.png");
  MediaAsset gone = take(*store, outside / "gone.mov");
  fs::remove(outside / "gone.mov");

  // The folder is made but not the file, so the first run starts with nothing remembered.
  fs::path checked = folder / "cache" / "keyframes-checked.json";
  fs::create_directories(checked.parent_path());
  // Read after all the takes are in, so the one step expected below is the switch itself.
  int64_t revision = store->revision();
  std::vector<MediaAsset> switched = SeekableCopy::copyTakes(*store, checked);
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched[0].id, open.id);
  EXPECT_EQ(switched[0].seekableCopyOf, open.path);
  EXPECT_EQ(switched[0].path, (folder / "Film.korvessan" / "Footage" / "opengop.mov").string());
  EXPECT_EQ(store->revision(), revision + 1);

  // The copied take under its old key, and the two that needed nothing; the
  // missing file is not recorded. Keys in ascending order.
  std::vector<std::string> keys{SeekableCopy::takeKey(open), SeekableCopy::takeKey(closed),
                                SeekableCopy::takeKey(plain)};
  // A key starts with the asset's id, so the order the takes were added in says nothing about the
  // order of their keys. The still has no key in the list either.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(json::parse(text(checked)), JSONValue(keys));
  std::string first = text(checked);

  // A second opening tests nothing new and leaves the file as it was.
  EXPECT_TRUE(SeekableCopy::copyTakes(*store, checked).empty());
  // Compared as text, so even the same keys written in another order or layout would fail.
  EXPECT_EQ(text(checked), first);
  EXPECT_EQ(store->revision(), revision + 1);
  (void)gone;
}

// A key is the id, the size, the modification time and the path, parted by spaces. Whole seconds
// keep a ".0" and 0.1 stays "0.1". If the form of the number changed, keys already written to a
// file would no longer match and their takes would be tested again.
TEST(SeekableTakes, TakeKeysWriteTimesInTheirShortestForm) {
  MediaAsset a;
  a.id = "asset-1";
  a.fileSize = 42;
  a.path = "/films/a b.mov";
  struct Case {
    double at;
    std::string key;
  } cases[] = {{1700000000, "asset-1 42 1700000000.0 /films/a b.mov"},
               {1700000000.25, "asset-1 42 1700000000.25 /films/a b.mov"},
               {0.1, "asset-1 42 0.1 /films/a b.mov"}};
  for (const auto& c : cases) {
    a.modifiedAt = c.at;
    EXPECT_EQ(SeekableCopy::takeKey(a), c.key);
  }
}

}  // namespace
}  // namespace korvessan
