/*
 * Checks how folder and file names on disk turn into scenes, setups, cameras and take numbers. The
 * first test feeds single names to the parsing functions. The fixture tests then create real files
 * under a temporary folder, pass them with their import root to FootageFolders::places, and look
 * up each file's resulting FootagePlace. They cover what the parsers cannot decide alone: which
 * folder in a path counts, which letter an unlettered setup gets, and how takes are numbered
 * within a setup.
 */
#include "core/db/TempFolder.hpp"
#include "core/directing/FootageFolders.hpp"
#include "core/text/StandardOrder.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
namespace fs = std::filesystem;

TEST(FootageFolders, ReadingNames) {
  struct SceneCase {
    const char* name;
    std::optional<std::pair<int64_t, std::string>> scene;
  };
  // Leading zeros are dropped and underscores become spaces, so "012_Kitchen_Night" is scene 12,
  // "Kitchen Night". A name with a number but no title, such as "S01", gets the title "Scene 1".
  // Dates, a letter glued to the number and non-ASCII digits give no scene; "12 - 3" differs from
  // a date by its spaced dash.
  for (const SceneCase& c :
       std::vector<SceneCase>{{"Scene 12", std::pair<int64_t, std::string>{12, "Scene 12"}},
                              {"012_Kitchen_Night", std::pair<int64_t, std::string>{12, "Kitchen Night"}},
                              {"sc4 - day 2", std::pair<int64_t, std::string>{4, "day 2"}},
                              {"S01", std::pair<int64_t, std::string>{1, "Scene 1"}},
                              {"12 - 3", std::pair<int64_t, std::string>{12, "3"}},
                              {"12-05-24", std::nullopt},
                              {"2024-05-12", std::nullopt},
                              {"Scene 12A", std::nullopt},
                              {"S01E02", std::nullopt},
                              {"Day 1", std::nullopt},
                              {"Scene \u0661\u0662", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FootageFolders::scene(c.name), c.scene);
  }
  struct SetupCase {
    const char* name;
    std::string code, description;
  };
  // The pair is the setup letter, in upper case, and a description. A lower-case letter counts
  // when it stands alone or follows a number ("b", "12b close"), but not when other text follows
  // it ("a - wide"). An underscore does not set a letter off, so "B_roll" has no code and becomes
  // the description "B roll".
  for (const SetupCase& c : std::vector<SetupCase>{{"A", "A", ""},
                                                   {"b", "B", ""},
                                                   {"Setup C", "C", ""},
                                                   {"12d", "D", ""},
                                                   {"Cam B", "B", "Cam B"},
                                                   {"Setup A - wide", "A", "wide"},
                                                   {"12b close", "B", "close"},
                                                   {"A - Wide", "A", "Wide"},
                                                   {"C: insert", "C", "insert"},
                                                   {"B Reverse", "B", "Reverse"},
                                                   {"a - wide", "", "a - wide"},
                                                   {"Misc shots", "", "Misc shots"},
                                                   {"B_roll", "", "B roll"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FootageFolders::setup(c.name), std::make_pair(c.code, c.description));
  }
  EXPECT_EQ(FootageFolders::camera("camera_b"), "B");
  EXPECT_EQ(FootageFolders::camera("A Cam"), "A");
  // The letter may follow "Cam" directly, so "Camp" reads as camera P, while the two letters left
  // over in "Cameo" name no camera.
  EXPECT_EQ(FootageFolders::camera("Camp"), "P");
  EXPECT_EQ(FootageFolders::camera("Cameo"), std::nullopt);
  // A take needs a marker such as T, Take or tk, or a number set off after a setup code like 12A
  // or 4b. A plain trailing number ("shot3") does not count, nor do four digits after T.
  for (auto [stem, take] : std::vector<std::pair<const char*, std::optional<int64_t>>>{{"A001_C002_T03", 3},
                                                                                       {"Take10", 10},
                                                                                       {"scene4_tk_2", 2},
                                                                                       {"shot3", std::nullopt},
                                                                                       {"12A-3", 3},
                                                                                       {"4b_07", 7},
                                                                                       {"T1234", std::nullopt},
                                                                                       {"IMG_0001", std::nullopt}}) {
    SCOPED_TRACE(stem);
    EXPECT_EQ(FootageFolders::take(stem), take);
  }
  for (const char* card : {"DCIM", "dcim", "100CANON", "101_pana", "CLIPS001", "Proxies"})
    EXPECT_TRUE(FootageFolders::isCameraCard(card)) << card;
  EXPECT_FALSE(FootageFolders::isCameraCard("Scene 1"));
  // Digits compare by value and case does not decide: plain byte order would put "Clip 10" before
  // "clip 9".
  EXPECT_LT(text::standardCompare("clip 9", "Clip 10"), 0);
  EXPECT_LT(text::standardCompare("2A", "10A"), 0);
}

// Builds footage trees in a temporary folder. Names passed to the helpers are relative to that
// folder, and googletest constructs a new fixture for each test, so no files carry over between
// tests.
class FootagePlaces : public ::testing::Test {
protected:
  fs::path file(const std::string& relative) {
    fs::path p = temp / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p;
  }
  // Creates every listed file and pairs it with the same import root. The root may itself be a
  // scene or camera folder, which several tests rely on.
  std::map<std::string, FootagePlace> places(const std::string& root, const std::vector<std::string>& files) {
    std::vector<FootageFolders::Found> found;
    for (const std::string& f : files) found.push_back({file(f), temp / root});
    return FootageFolders::places(found);
  }
  // Results are keyed by full path, so the relative name is joined to temp first. A missing entry
  // throws, so it cannot be mistaken for an empty place.
  FootagePlace at(const std::map<std::string, FootagePlace>& m, const std::string& relative) {
    auto it = m.find(temp / relative);
    if (it == m.end()) throw std::runtime_error("no place for " + relative);
    return it->second;
  }
  korvessan::testing::TempFolder temp;
};

TEST_F(FootagePlaces, ScenesSetupsAndCameras) {
  // The root's own name supplies the scene. The deeper "Day 2" folder changes nothing: its file
  // keeps the folder "Scene 12/A - Wide".
  auto m = places("Card/Scene 12", {"Card/Scene 12/A - Wide/clip.mov", "Card/Scene 12/A - Wide/Day 2/x.mov"});
  EXPECT_EQ(at(m, "Card/Scene 12/A - Wide/clip.mov"),
            (FootagePlace{12, "Scene 12", "A", "Wide", 1, "Scene 12/A - Wide"}));
  EXPECT_EQ(at(m, "Card/Scene 12/A - Wide/Day 2/x.mov").folder, "Scene 12/A - Wide");
  EXPECT_EQ(at(m, "Card/Scene 12/A - Wide/clip.mov").setupCode(), "12A");

  // DCIM and 100CANON are skipped on the way to the scene. A file directly in a scene folder gets
  // no setup, description or take, and a file with no scene at all has no entry in the map.
  m = places("Shoot", {"Shoot/DCIM/100CANON/Scene 3/IMG_0001.MOV", "Shoot/loose.mov"});
  EXPECT_EQ(at(m, "Shoot/DCIM/100CANON/Scene 3/IMG_0001.MOV"),
            (FootagePlace{3, "Scene 3", std::nullopt, std::nullopt, std::nullopt, "Scene 3"}));
  EXPECT_EQ(m.count(temp / "Shoot/loose.mov"), 0u);

  // A camera folder above the scene stands in for the missing setup folder: it gives setup A, the
  // description "A Cam" and a take number.
  m = places("A Cam", {"A Cam/Scene 3/clip.mov"});
  EXPECT_EQ(at(m, "A Cam/Scene 3/clip.mov"), (FootagePlace{3, "Scene 3", "A", "A Cam", 1, "Scene 3"}));

  // A file that a link inside the root leads out of it has no place.
  file("Elsewhere/Scene 5/c.mov");
  fs::create_directories(temp / "Shoot");
  // The file's path lies under Shoot as text, but resolves to Elsewhere/Scene 5.
  fs::create_symlink(temp / "Elsewhere/Scene 5", temp / "Shoot/Scene 5");
  m = FootageFolders::places({{temp / "Shoot/Scene 5/c.mov", temp / "Shoot"}});
  EXPECT_TRUE(m.empty());
}

TEST_F(FootagePlaces, LettersAndTakeNumbers) {
  // "Misc" is a camera-card folder name, so it plays no part.
  auto m = places("Scene 2",
                  {"Scene 2/A - Wide/a.mov", "Scene 2/Other/o.mov", "Scene 2/Extras/e.mov", "Scene 2/Misc/m.mov"});
  // A is already claimed by "A - Wide". The unlettered folders get the next free letters in name
  // order, so Extras is B and Other is C although Other was passed first.
  EXPECT_EQ(at(m, "Scene 2/Extras/e.mov").setup, "B");
  EXPECT_EQ(at(m, "Scene 2/Other/o.mov").setup, "C");
  EXPECT_EQ(at(m, "Scene 2/Other/o.mov").setupDescription, "Other");
  EXPECT_EQ(at(m, "Scene 2/Misc/m.mov").setup, std::nullopt);

  // Uses up all 26 letters; the extra folder then shares Z instead of going without a setup.
  std::vector<std::string> many;
  for (char c = 'A'; c <= 'Z'; ++c) many.push_back(std::string("Scene 4/") + c + "/x.mov");
  many.push_back("Scene 4/Other/x.mov");
  m = places("Scene 4", many);
  EXPECT_EQ(at(m, "Scene 4/Other/x.mov").setup, "Z");

  // Places the given files in one setup and returns their takes in the order of the names passed,
  // not in sorted order. The scene folder is deleted at the end so the next call starts with only
  // its own files.
  auto takes = [&](const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const auto& n : names) files.push_back("Scene 1/A/" + n);
    auto placed = places("Scene 1", files);
    std::vector<std::optional<int64_t>> out;
    for (const auto& n : names) out.push_back(at(placed, "Scene 1/A/" + n).take);
    fs::remove_all(temp / "Scene 1");
    return out;
  };
  using T = std::vector<std::optional<int64_t>>;
  // Numbers found in the names win over name order, so b_t2 stays take 2. Without usable numbers,
  // takes count up in name order.
  EXPECT_EQ(takes({"b_t2.mov", "a_t1.mov"}), (T{2, 1}));
  EXPECT_EQ(takes({"x.mov", "y.mov"}), (T{1, 2}));
  // Both names claim take 1, and q ends up as take 2, which keeps numbers distinct within the
  // setup.
  EXPECT_EQ(takes({"p_t1.mov", "q_t1.mov"}), (T{1, 2}));
  // A bare number after "clip" is not a take number, but it still sorts by value, so clip 9 is
  // take 1 and clip 10 is take 2.
  EXPECT_EQ(takes({"clip 10.mov", "clip 9.mov"}), (T{2, 1}));
}
