// A Hunspell dictionary of the desktop's that is broken knows none of its
// language's words: taken as it is, it would mark every word of a note. It
// counts as no dictionary, as when none is installed, and the log says so
// once.
#include "app/pieces/Spelling.hpp"
#include "core/support/KorvessanLog.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

TEST(BrokenSpellDictionary, ADictionaryThatLacksItsCommonWordsMarksNothingAndIsSaidOnce) {
  TestFolder temp;
  // Where the spelling library looks for the user's own Hunspell lists.
  const ScopedEnv config("ENCHANT_CONFIG_DIR", (temp.path() / "enchant").string());
  const fs::path lists = temp.path() / "enchant" / "hunspell";
  fs::create_directories(lists);

  struct Case {
    const char* what;
    const char* tag;
    std::string aff, dic;
    bool sound;
  };
  const std::string words = "the\nand\nof\nto\nis\ntighten\npause\n";
  const std::vector<Case> cases = {
      {"a sound list of the test's own", "en_ZA1", "SET UTF-8\n", "7\n" + words, true},
      {"an empty list", "en_ZB1", "", "", false},
      {"garbage", "en_ZC1", std::string("\x89\x00\xff\xfe garbage \x01", 14), std::string("\x00\x9c\xff\xa0\x1b", 5),
       false},
      {"a word count that lies", "en_ZD1", "SET UTF-8\n", "0\n" + words, false},
      {"a word count with no words after it", "en_ZE1", "SET UTF-8\n", "5000\n", false},
  };
  std::mutex lock;
  std::vector<std::string> said;
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string& category, const std::string& message) {
    std::lock_guard guard(lock);
    if (category == "app" && message.find("spelling dictionary") != std::string::npos) said.push_back(message);
  });
  struct Unobserved {
    std::vector<fs::path> files;
    ~Unobserved() {
      KorvessanLog::setObserver({});
      for (const fs::path& f : files) fs::remove(f);
    }
  } made;
  for (const Case& c : cases) {
    for (const auto& [ending, text] : {std::pair{".aff", c.aff}, std::pair{".dic", c.dic}}) {
      const fs::path file = lists / (std::string(c.tag) + ending);
      std::ofstream(file, std::ios::binary) << text;
      made.files.push_back(file);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString tag = QString::fromUtf8(c.tag);
    // Asked for twice, as the director's list and a field's: said once.
    for (int round = 0; round < 2; ++round) {
      const SpellDictionary dictionary(tag);
      EXPECT_EQ(dictionary.available(), c.sound);
      EXPECT_EQ(dictionary.language(), c.sound ? tag : QString());
      EXPECT_EQ(dictionary.misspelt(QStringLiteral("pauze")), c.sound);
      EXPECT_FALSE(dictionary.misspelt(QStringLiteral("the")));
      EXPECT_EQ(Spelling::misspelt(QStringLiteral("Tighten the pauze."), {}, dictionary).size(), c.sound ? 1u : 0u);
    }
    std::lock_guard guard(lock);
    const auto times = std::count_if(said.begin(), said.end(), [&](const std::string& line) {
      return line.find(std::string(" ") + c.tag + " ") != std::string::npos;
    });
    EXPECT_EQ(times, c.sound ? 0 : 1);
    if (!c.sound && times == 1) {
      EXPECT_NE(std::find_if(said.begin(), said.end(),
                             [&](const std::string& line) {
                               return line == "The spelling dictionary for " + std::string(c.tag) +
                                                  " doesn’t know the word “the”, so it’s taken as broken and notes "
                                                  "are checked against none.";
                             }),
                said.end());
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
