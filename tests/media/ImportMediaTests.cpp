/*
 * Follows a source file on its way into a film: hlg.mov and opengop.mov get a changed copy under
 * Footage, while patterns.mov is used where it lies. prepare() asks a callback for the film's
 * present assets, so the first test feeds every prepared asset back into that list before it tries
 * the same source again. importFile() goes one step further and hands the asset to a store
 * callback, whose failure must also undo the copy. Sources come from the shared fixtures;
 * everything written goes into a TestFolder.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/import/ImportMedia.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::TestFolder;

// A set, so the order in which the directory lists its entries doesn't matter. A missing folder
// counts as empty, since directory_iterator would throw on it.
std::set<std::string> fileNamesIn(const fs::path& folder) {
  std::set<std::string> all;
  if (!fs::exists(folder)) return all;
  for (const auto& entry : fs::directory_iterator(folder)) all.insert(entry.path().filename().string());
  return all;
}

TEST(ImportMedia, CopiesHDRAndBadlySeekingFootageIntoTheFilm) {
  TestFolder film;
  fs::path thumbs = film / "cache" / "Thumbnails";
  std::vector<MediaAsset> assets;
  // Captures by reference: each call sees the assets pushed so far. A list copied here would stay
  // empty, and the repeated import at the end would have nothing to be recognised by.
  auto filmAssets = [&] { return assets; };
  struct Case {
    std::string name;
    std::optional<std::string> copy;
    // Picks which link must name the source: true means sdrCopyOf, false seekableCopyOf, and the
    // other must be empty. Not looked at when `copy` is empty.
    bool sdr;
  } cases[] = {{"hlg.mov", "hlg.mov", true}, {"opengop.mov", "opengop.mov", false}, {"patterns.mov", {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path source = fs::canonical(fixture(c.name));
    ImportMedia::Prepared prepared = ImportMedia::prepare(source, film.path(), thumbs, filmAssets);
    if (c.copy) {
      ASSERT_TRUE(prepared.copy);
      EXPECT_EQ(*prepared.copy, film / "Footage" / *c.copy);
      EXPECT_EQ(prepared.asset.path, prepared.copy->string());
      EXPECT_EQ(prepared.asset.sdrCopyOf, c.sdr ? std::optional(source.string()) : std::nullopt);
      EXPECT_EQ(prepared.asset.seekableCopyOf, c.sdr ? std::nullopt : std::optional(source.string()));
    } else {
      EXPECT_FALSE(prepared.copy);
      EXPECT_EQ(prepared.asset.path, source.string());
      EXPECT_FALSE(prepared.asset.sdrCopyOf || prepared.asset.seekableCopyOf);
    }
    EXPECT_TRUE(prepared.asset.thumbnailPath);
    assets.push_back(prepared.asset);
  }
  // The same HDR file again: refused, and no second copy is made.
  try {
    ImportMedia::prepare(fs::canonical(fixture("hlg.mov")), film.path(), thumbs, filmAssets);
    ADD_FAILURE() << "a second copy was made";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "already_imported");
    EXPECT_EQ(e.message(), "This file is already in the project, as Korvessan\u2019s copy of it.");
  }
  // A second copy of hlg.mov under another name would show up here as a third entry.
  EXPECT_EQ(fileNamesIn(film / "Footage"), (std::set<std::string>{"hlg.mov", "opengop.mov"}));
}

TEST(ImportMedia, AFailedStoreRemovesTheCopy) {
  TestFolder film;
  auto none = [] { return std::vector<MediaAsset>{}; };
  fs::path source = fs::canonical(fixture("opengop.mov"));
  // The store throws, and importFile() must both pass the error on and leave nothing in Footage.
  EXPECT_THROW(ImportMedia::importFile(
                   source, film.path(), std::nullopt, none,
                   [](const MediaAsset&) -> JSONValue { throw KorvessanError("revision_conflict", "Refresh."); }),
               KorvessanError);
  EXPECT_TRUE(fileNamesIn(film / "Footage").empty());

  // The same source once more, now with a store that succeeds. Its return value comes back from
  // importFile(), and the path in it shows that the store was given the copy, under its plain
  // name, not the source.
  JSONValue answer = ImportMedia::importFile(source, film.path(), std::nullopt, none, [](const MediaAsset& asset) {
    return JSONValue{{"path", asset.path}};
  });
  EXPECT_EQ(answer["path"], (film / "Footage" / "opengop.mov").string());
  EXPECT_TRUE(fs::exists(film / "Footage" / "opengop.mov"));
}

TEST(ImportMedia, SourcePathExpandsHomeAndResolvesLinks) {
  TestFolder folder;
  fs::create_symlink(fixture("patterns.mov"), folder / "link.mov");
  // While this lives, "~" means the test folder, so "~/link.mov" is the link made above.
  testing::ScopedEnv home("HOME", folder.path().string());
  EXPECT_EQ(ImportMedia::sourcePath("~/link.mov"), fs::canonical(fixture("patterns.mov")));
  EXPECT_EQ(ImportMedia::sourcePath((folder / "." / "link.mov").string()), fs::canonical(fixture("patterns.mov")));
  EXPECT_THROW(ImportMedia::sourcePath("~/missing.mov"), KorvessanError);
}

}  // namespace
}  // namespace korvessan
