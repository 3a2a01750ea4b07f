// The sound model's own tokenizer files, fetched by name from the hub into
// its cache, read by our tokenizer: its ids against those the model's
// published tokenizer (transformers 5.27.1, RobertaTokenizer) gives for the
// same texts, and its refusals of damaged files.

#include "core/KorvessanError.hpp"
#include "media/footage/HubCache.hpp"
#include "media/sound/RobertaTokenizer.hpp"
#include "support/HeldOpen.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace korvessan {
namespace roberta_tokenizer_tests {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// The tests that build scratch folders go through this list, so a name added here is also copied,
// and swapped at opening, by them.
const std::vector<std::string> tokenizerFiles = {"merges.txt", "special_tokens_map.json", "tokenizer_config.json",
                                                 "vocab.json"};

// Fetches the tokenizer's files only, without the weights. A failed fetch is fatal in SetUp, so
// the test body doesn't run.
struct RobertaTokenizerTest : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    try {
      folder = HubCache::fetch("laion/clap-htsat-fused", tokenizerFiles);
    } catch (const KorvessanError& e) {
      FAIL() << "laion/clap-htsat-fused couldn't be had from the hub: " << e.message();
    }
  }
};

// A text and all its ids, with the 0 for <s> and 2 for </s> that stand round each one; an empty
// text gives just those two. Texts aren't normalised first: the composed and the decomposed forms
// of the same accented word have different ids below.
struct Case {
  std::string text;
  std::vector<int> ids;
};

// The reference tokenizer's ids, one text at a time.
const std::vector<Case> referenceIds = {
    {"the sound of applause", {0, 627, 2369, 9, 17288, 2}},
    {"The Sound Of APPLAUSE", {0, 133, 8479, 1525, 1480, 43362, 27291, 2}},
    {"a dog's bark, then a cat's meow.", {0, 102, 2335, 18, 28847, 6, 172, 10, 4758, 18, 162, 1722, 4, 2}},
    {"caf\u00e9", {0, 438, 2001, 1140, 2}},
    {"cafe\u0301", {0, 438, 20120, 44025, 10172, 2}},
    {"na\u00efve fa\u00e7ade \u2014 r\u00e9sum\u00e9", {0, 2133, 48350, 18363, 3381, 1829, 93, 15367, 18581, 1140, 2}},
    {"rock-and-roll", {0, 9144, 12, 463, 12, 9671, 2}},
    {"9-to-5", {0, 466, 12, 560, 12, 245, 2}},
    {"1234567", {0, 19644, 1898, 4111, 2}},
    {"3.14 and 2,718", {0, 246, 4, 1570, 8, 132, 6, 38590, 2}},
    {"1st 2nd 3rd 4th", {0, 134, 620, 132, 1187, 155, 2586, 204, 212, 2}},
    {"I'd've", {0, 100, 1017, 348, 2}},
    {"WE'LL", {0, 9112, 108, 6006, 2}},
    {"they're here", {0, 10010, 214, 259, 2}},
    {"'tis", {0, 75, 354, 2}},
    {"rock 'n' roll", {0, 9144, 128, 282, 108, 3825, 2}},
    {"\u2019curly\u2019 apostrophe\u2019s", {0, 17, 27, 17742, 352, 17, 27, 39070, 41400, 17, 27, 29, 2}},
    {"quote \"double\" and 'single'", {0, 43948, 22, 14582, 113, 8, 128, 25382, 108, 2}},
    {"  leading spaces", {0, 1437, 981, 5938, 2}},
    {"trailing spaces   ", {0, 9738, 7022, 5938, 1437, 1437, 1437, 2}},
    {"multiple   spaces  between", {0, 34654, 1437, 1437, 5938, 1437, 227, 2}},
    {"tabs\tand\nnewlines", {0, 34108, 29, 50117, 463, 50118, 4651, 11723, 2}},
    {"word \n next", {0, 14742, 1437, 50118, 220, 2}},
    {"a\v\vb", {0, 102, 50119, 50119, 428, 2}},
    {"a \u0085 b", {0, 102, 5505, 5782, 741, 2}},
    {" \u0085x", {0, 1437, 4056, 5782, 1178, 2}},
    {"nbsp\u00a0space", {0, 282, 39596, 50141, 25414, 2}},
    {"ideographic\u3000space", {0, 1949, 25510, 48516, 7471, 25414, 2}},
    {"zero\u200bwidth", {0, 18556, 13635, 36097, 2}},
    {"?\?\?!?", {0, 28749, 17516, 116, 2}},
    {"(parenthesis) [brackets] {braces}",
     {0, 1640, 20985, 35571, 43, 646, 3809, 47864, 742, 25522, 3809, 11667, 24303, 2}},
    {"e-mail: someone@example.com", {0, 242, 12, 6380, 35, 951, 1039, 46781, 4, 175, 2}},
    {"C++ & C#", {0, 347, 42964, 359, 230, 10431, 2}},
    {"emoji \U0001F3B5 music \U0001F3B6", {0, 991, 16873, 8103, 12736, 8906, 930, 8103, 12736, 19002, 2}},
    {"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8",
     {0, 47954, 8210, 44636, 11582, 48537, 17772, 48018, 49312, 49587, 49615, 2}},
    {"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439\u0442\u0435 \u043c\u0438\u0440",
     {0,     25417, 6800, 37947, 24269, 26161, 42907, 36709, 35555, 42907,
      42488, 25417, 9253, 35555, 25482, 18697, 4394,  35328, 24269, 2}},
    {"mixed123abc456", {0, 119, 24194, 19644, 36822, 34781, 2}},
    {"camelCaseWord", {0, 438, 22044, 38834, 44051, 2}},
    {"aaaaaaaaaaaaaaaaaa", {0, 44172, 44172, 44172, 44172, 6621, 2}},
    {"\ufeffbom", {0, 43251, 2023, 9470, 428, 1075, 2}},
    {"", {0, 2}},
    {" ", {0, 1437, 2}},
    // Special tokens written in the text stand for themselves; <mask> takes the space before it.
    {"<s>special</s>", {0, 0, 19423, 2, 2}},
    {"spaces  <mask>  around", {0, 4182, 11667, 50264, 1437, 198, 2}},
};

TEST_F(RobertaTokenizerTest, GivesTheModelsOwnIds) {
  RobertaTokenizer tokenizer(folder);
  // The limit counts <s> and </s> too.
  EXPECT_EQ(tokenizer.maxLength(), 512u);
  EXPECT_EQ(tokenizer.vocabularySize(), 50265u);
  for (const Case& c : referenceIds) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokenizer.ids(c.text), c.ids);
  }
}

// The reference cuts a long text to 512 ids, keeping its first 510 and </s>.
TEST_F(RobertaTokenizerTest, ALongTextIsCutToTheModelsLength) {
  RobertaTokenizer tokenizer(folder);
  std::string text;
  // Four tokens a phrase make 800, well past the limit.
  for (int i = 0; i < 200; ++i) text += "the sound of rain ";
  const std::vector<int> ids = tokenizer.ids(text);
  ASSERT_EQ(ids.size(), 512u);
  // <s>, "the", then " sound of rain the" over and over, and </s> after " the sound".
  const std::vector<int> again = {2369, 9, 1895, 5};
  // Index 2 takes the first of the four repeating ids, and index 510, the last one filled, takes
  // (510 - 2) % 4 = 0, again " sound". </s> then makes 512.
  std::vector<int> expected = {0, 627};
  while (expected.size() < 511) expected.push_back(again[(expected.size() - 2) % 4]);
  expected.push_back(2);
  EXPECT_EQ(ids, expected);
  // A model that reads fewer positions cuts sooner.
  RobertaTokenizer shorter(folder, 6);
  // Room for 6 leaves four tokens of the text between <s> and </s>.
  EXPECT_EQ(shorter.ids(text), (std::vector<int>{0, 627, 2369, 9, 1895, 2}));
  // Special tokens written in the text count against the limit like any others: four of the six
  // are kept, after the tokenizer's own <s>, and </s> still closes the list.
  EXPECT_EQ(shorter.ids("<s><s><s><s><s><s>"), (std::vector<int>{0, 0, 0, 0, 0, 2}));
}

TEST_F(RobertaTokenizerTest, SeveralThreadsAtOnceGetTheSameIds) {
  // One const tokenizer is shared by all the threads, so anything ids() keeps between calls must
  // bear being used from several at once.
  const RobertaTokenizer tokenizer(folder);
  // Sized before the threads start: each fills its own element, and the outer vector must not move
  // while they do.
  std::vector<std::vector<std::vector<int>>> seen(4);
  {
    // The block is there for the joins: jthread joins when it is destroyed, so seen is read only
    // after all four have finished.
    std::vector<std::jthread> threads;
    for (auto& mine : seen)
      threads.emplace_back([&] {
        // Repeating the texts also checks that asking for one again gives the same ids.
        for (int round = 0; round < 5; ++round)
          for (const Case& c : referenceIds) mine.push_back(tokenizer.ids(c.text));
      });
  }
  for (const auto& mine : seen) {
    ASSERT_EQ(mine.size(), referenceIds.size() * 5);
    // Each thread went through the list in order five times, so the remainder leads back to the
    // text.
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], referenceIds[i % referenceIds.size()].ids) << i;
  }
}

// Bytes that aren't UTF-8 are read as U+FFFD, as text from elsewhere would be once decoded.
TEST_F(RobertaTokenizerTest, BrokenUTF8ReadsAsTheReplacementCharacter) {
  RobertaTokenizer tokenizer(folder);
  // The byte 0xFF never occurs in UTF-8. The space after it also ends the escape: without it, the
  // b and a of "bark" would be read as further hex digits.
  EXPECT_EQ(tokenizer.ids("dog\xff bark"), tokenizer.ids("dog\ufffd bark"));
}

// A text past 1 GB, in memory only reserved, is refused before a byte of it is read.
TEST_F(RobertaTokenizerTest, AnEnormousTextIsRefused) {
  RobertaTokenizer tokenizer(folder);
  // One byte past 2^30.
  const size_t size = (size_t(1) << 30) + 1;
  // The pages can't be read, so touching a single byte would crash the test. Only a check on the
  // length alone can lead to the refusal expected below.
  void* at = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  try {
    tokenizer.ids(std::string_view(static_cast<const char*>(at), size));
    ADD_FAILURE() << "an enormous text was read";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), "A text for the sound model is longer than 1 GB.");
  }
  ::munmap(at, size);
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(RobertaTokenizerTest, DamagedFilesAreRefused) {
  // One way to spoil one file, and the exact message it must lead to. The other three files stay
  // whole.
  struct Damage {
    std::string file;
    std::function<std::string(const std::string&)> change;  // none removes the file
    std::string why;
  };
  // Changes the first occurrence only. If the file doesn't hold the wanted text it comes back
  // unchanged, which the ASSERT_NE below catches, so a case can't go on with nothing damaged. The
  // strings are captured by copy, as the function outlives this call.
  auto replace = [](std::string from, std::string to) {
    return [from, to](const std::string& text) {
      std::string out = text;
      const size_t at = out.find(from);
      if (at != std::string::npos) out.replace(at, from.size(), to);
      return out;
    };
  };
  // Keeps the first bytes only, which leaves the JSON unclosed.
  auto cut = [](size_t keep) { return [keep](const std::string& text) { return text.substr(0, keep); }; };
  const std::vector<Damage> damages = {
      {"vocab.json", nullptr, "vocab.json is missing"},
      {"vocab.json", cut(1000), "vocab.json is damaged"},
      {"vocab.json", replace("\"<s>\":0", "\"<s>\":\"zero\""), "vocab.json is damaged"},
      // Every byte has a token of its own to start from.
      {"vocab.json", replace("\"a\":102", "\"not a\":102"), "the byte alphabet names a token vocab.json doesn't have"},
      {"merges.txt", nullptr, "merges.txt is missing"},
      {"merges.txt", [](const std::string&) { return std::string("#version: 0.2\n"); }, "merges.txt is damaged"},
      {"merges.txt", replace("\u0120 t\n", "\u0120 t x\n"), "merges.txt is damaged"},
      {"merges.txt", replace("\u0120 t\n", "\u0120 \u2603\u2603\n"),
       "merges.txt names a token vocab.json doesn't have"},
      {"special_tokens_map.json", nullptr, "special_tokens_map.json is missing"},
      {"special_tokens_map.json", replace("\"cls_token\"", "\"cls\""), "special_tokens_map.json is damaged"},
      {"special_tokens_map.json", replace("\"<mask>\"", "\"<masque>\""),
       "special_tokens_map.json names a token vocab.json doesn't have"},
      {"tokenizer_config.json", nullptr, "tokenizer_config.json is missing"},
      {"tokenizer_config.json", replace("RobertaTokenizer", "BertTokenizer"),
       "tokenizer_config.json names a tokenizer other than RoBERTa's"},
      {"tokenizer_config.json", replace("\"add_prefix_space\": false", "\"add_prefix_space\": true"),
       "tokenizer_config.json names a tokenizer other than RoBERTa's"},
      {"tokenizer_config.json", replace("512", "\"long\""), "tokenizer_config.json is damaged"},
      // Past what any tokenizer's file holds, refused before it is read:
      // three million entries, merges learnt over again, settings padded out.
      {"vocab.json",
       [](const std::string& text) {
         // Takes off the closing brace and puts it back after the new entries, whose ids follow on
         // from the real 50265. The result is still well-formed JSON of over 50 MB, so its size is
         // the only ground for refusing it.
         std::string out = text.substr(0, text.rfind('}'));
         for (int i = 0; i < 3'000'000; ++i) out += fmt::format(",\"t{}\":{}", i, 50265 + i);
         return out + "}";
       },
       "vocab.json is larger than a tokenizer's"},
      {"merges.txt",
       [](const std::string& text) {
         // Adds the same well-formed merge line until the text has just passed 4 MiB.
         std::string out = text;
         while (out.size() <= (4u << 20)) out += "\u0120 t\n";
         return out;
       },
       "merges.txt is larger than a tokenizer's"},
      {"tokenizer_config.json", replace("{", "{" + std::string(2 << 20, ' ')),
       "tokenizer_config.json is larger than a tokenizer's"},
      {"special_tokens_map.json", replace("{", "{" + std::string(2 << 20, ' ')),
       "special_tokens_map.json is larger than a tokenizer's"},
  };
  TestFolder scratch;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.why);
    // Writes all four files anew for each case, so the damage done by the case before is gone.
    for (const std::string& name : tokenizerFiles) {
      const std::string whole = contents(folder / name);
      if (name != d.file) {
        std::ofstream(scratch / name, std::ios::binary) << whole;
        continue;
      }
      fs::remove(scratch / name);
      // With no change given, the file stays removed.
      if (!d.change) continue;
      const std::string damaged = d.change(whole);
      ASSERT_NE(damaged, whole);
      // The temporary stream closes at the end of the statement, so the bytes are on file before
      // the tokenizer opens it.
      std::ofstream(scratch / name, std::ios::binary) << damaged;
    }
    try {
      // The constructor reads and checks the files, so it is the one to refuse; no text is needed.
      RobertaTokenizer tokenizer(scratch.path());
      ADD_FAILURE() << "a damaged tokenizer loaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), d.why);
    }
  }
}

// A pipe in the vocabulary's place is refused at once, never waited on: a
// writer that comes to it later (which lets a reader waiting at it go on)
// finds nobody there.
TEST_F(RobertaTokenizerTest, APipeInAFilesPlaceIsRefusedWithoutWaitingOnIt) {
  TestFolder scratch;
  for (const std::string& name : tokenizerFiles)
    if (name != "vocab.json") fs::copy_file(folder / name, scratch / name);
  ASSERT_EQ(::mkfifo((scratch / "vocab.json").c_str(), 0600), 0);
  // Read beforehand for the writer thread: if the tokenizer does wait at the pipe, it is given a
  // whole vocabulary and goes on, so the test fails instead of hanging.
  const std::string vocabulary = contents(folder / "vocab.json");
  // Both flags are shared between the threads: done calls the writer off, waitedOn records that a
  // reader was found.
  std::atomic<bool> done{false};
  std::atomic<bool> waitedOn{false};
  std::thread writer([&] {
    // Time enough for the constructor either to refuse or to be stuck at the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Up to 200 tries 10 ms apart, some 2 s in all, ending early once the constructor is through.
    for (int i = 0; i < 200 && !done; ++i) {
      // Opened for writing without blocking, a pipe that nobody is reading gives an error at once.
      // Success therefore means that a reader has it open, which is what the test looks for.
      const int fd = ::open((scratch / "vocab.json").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      waitedOn = true;
      ::fcntl(fd, F_SETFL, 0);
      // The descriptor has been set back to blocking, so write waits for the reader to make room.
      // It may take only part of what it is given, hence the loop.
      for (size_t at = 0; at < vocabulary.size();) {
        const ssize_t n = ::write(fd, vocabulary.data() + at, vocabulary.size() - at);
        if (n <= 0) break;
        at += size_t(n);
      }
      ::close(fd);
      return;
    }
  });
  try {
    RobertaTokenizer tokenizer(scratch.path());
    ADD_FAILURE() << "a pipe was read as the vocabulary";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "sound_model_unreadable");
    EXPECT_EQ(e.message(), "vocab.json isn't a file");
  }
  // done comes before the join, or the writer would use up all its tries. The join comes before
  // waitedOn is looked at, so that its value is final.
  done = true;
  writer.join();
  EXPECT_FALSE(waitedOn) << "the tokenizer waited at the pipe";
}

// What is put at a tokenizer file's name between its check and its opening
// is what is weighed: a pipe is refused without waiting on it, a file grown
// past a tokenizer's is refused unread, one gone is missing; for every file
// the tokenizer reads.
TEST_F(RobertaTokenizerTest, WhatIsPutInAFilesPlaceAsItIsOpenedIsWeighed) {
  TestFolder scratch;
  for (const std::string& file : tokenizerFiles) {
    const fs::path at = scratch / file;
    // Each entry is something to do to the file at the moment it is opened, and what must be said
    // afterwards.
    const struct {
      const char* name;
      std::function<void()> swap;
      std::string said;
    } swaps[] = {
        {"a pipe",
         [&] {
           // The name has to be free first, as mkfifo doesn't replace an existing file.
           fs::remove(at);
           ::mkfifo(at.c_str(), 0600);
         },
         file + " isn't a file"},
        {"a file larger than a tokenizer's",
         [&] {
           // Written under another name and then renamed over the file, so the full 5 MiB appear
           // there in one step. The same size is past the limit of each of the four files.
           const fs::path larger = scratch / "larger";
           std::ofstream(larger, std::ios::binary) << std::string(5u << 20, ' ');
           fs::rename(larger, at);
         },
         file + " is larger than a tokenizer's"},
        {"nothing", [&] { fs::remove(at); }, file + " is missing"},
        {"the same file", [] {}, "loaded"},
    };
    // The last swap changes nothing and must load, which shows that the refusals come from what
    // was swapped in and not from the swapping itself.
    for (const auto& s : swaps) {
      SCOPED_TRACE(file + " swapped for " + s.name);
      for (const std::string& name : tokenizerFiles) {
        // The swap before may have left a pipe, an oversized file or nothing at this name.
        // copy_file refuses a target that exists, so the old one goes first.
        fs::remove(scratch / name);
        fs::copy_file(folder / name, scratch / name);
      }
      EXPECT_EQ(testing::saidWhenSwappedAtOpen(
                    at,
                    [&]() -> std::string {
                      // Turns both outcomes into text, "loaded" or the refusal's message, so that
                      // a single comparison serves all the swaps.
                      try {
                        RobertaTokenizer tokenizer(scratch.path());
                        return "loaded";
                      } catch (const KorvessanError& e) {
                        return e.message();
                      }
                    },
                    s.swap),
                s.said);
    }
  }
}

}  // namespace
}  // namespace roberta_tokenizer_tests
}  // namespace korvessan
