// The Library's search on every keystroke: 5,000 cards and 500 footage names
// searched for each prefix of a query as it is typed, beside one lower-casing
// pass over the same texts (the least any search of them must do).

#include "app/models/LibraryModel.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace korvessan;

namespace {

// The code below picks words by remainder of 20, the length of this list, so a change in length
// has to be made there too.
const char* words[] = {"grid", "flash", "dissolve", "slow",  "push",  "rain", "harbour", "bell",  "night", "drive",
                       "whip", "dip",   "black",    "grain", "pixel", "logo", "still",   "drums", "bass",  "mix"};

struct Library {
  LibraryModel model;
  std::vector<FootageName> footage;
  Library() {
    std::vector<LibraryEntry> cards;
    for (int i = 0; i < 5000; ++i) {
      LibraryEntry e;
      e.id = "card-" + std::to_string(i);
      // The two indexes run through all 400 word pairs before repeating, and the number keeps
      // names unique: card 45 is "rain dissolve 45". "night drive" comes up at card 188 and every
      // 400 after it, 13 cards in all, so the full query has names to find.
      e.name = std::string(words[i % 20]) + " " + words[(i / 20) % 20] + " " + std::to_string(i);
      e.kind = i % 3 == 0 ? "transition" : i % 3 == 1 ? "effect" : "music";
      e.summary =
          "A " + std::string(words[(i * 7) % 20]) + " that goes " + words[(i * 3) % 20] + " into the next shot.";
      cards.push_back(std::move(e));
    }
    model.setEntries(std::move(cards));
    for (int i = 0; i < 500; ++i) {
      FootageName f;
      f.id = "take:" + std::to_string(i);
      // Number 23, for example, becomes "3D Take 4": 23 / 10 + 1, the letter for remainder 3, and
      // 23 % 10 + 1.
      f.name = std::to_string(i / 10 + 1) + char('A' + i % 4) + " Take " + std::to_string(i % 10 + 1);
      f.kind = FootageName::Kind::take;
      f.summary = i % 2 ? "Circled" : "";
      footage.push_back(std::move(f));
    }
  }
};

Library& library() {
  // Built on the first call, which both benchmarks make before their loops, so filling the model
  // isn't timed.
  static Library l;
  return l;
}

// Nine characters, so one iteration is nine searches, from "n" to "night dri"; divide the reported
// time by nine for one keystroke.
const QString typed = QStringLiteral("night dri");

void BM_SearchPerKeystroke(benchmark::State& state) {
  Library& l = library();
  size_t found = 0;
  for (auto _ : state)
    for (qsizetype n = 1; n <= typed.size(); ++n) {
      // Overwritten by each prefix, so the counter `last` ends up with the number of results for
      // the whole query.
      found = l.model.search(typed.left(n), std::nullopt, l.footage).size();
      benchmark::DoNotOptimize(found);
    }
  state.counters["keystrokes"] = double(typed.size());
  state.counters["last"] = double(found);
}
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The yardstick: each keystroke lower-cases every name, summary and kind once.
void BM_LowerCasingPass(benchmark::State& state) {
  Library& l = library();
  for (auto _ : state)
    for (qsizetype n = 1; n <= typed.size(); ++n) {
      // The work doesn't depend on the prefix; it is repeated nine times so that an iteration
      // compares directly with one of the search. Converting to QString is counted as well, and
      // the summed lengths give the compiler a result it must keep.
      size_t total = 0;
      for (const FootageName& f : l.footage) {
        total += QString::fromStdString(f.name).toLower().size() + QString::fromStdString(f.summary).toLower().size();
      }
      for (const LibraryEntry& e : l.model.entries())
        total += QString::fromStdString(e.name).toLower().size() + QString::fromStdString(e.summary).toLower().size() +
                 QString::fromStdString(e.kind).toLower().size();
      benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LowerCasingPass)->Unit(benchmark::kMillisecond);

}  // namespace
