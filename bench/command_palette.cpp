// The command palette on a large film: its groups for "l" and "loc" over a
// film of 1,000 notes, 500 takes, 40 scenes and 20 cuts as the director
// types (the catalogue made once, as the palette keeps it between keys),
// the same with the catalogue made afresh, beside one ICU pass that
// lower-cases and composes the same rows' texts.

#include "app/commands/CommandCatalog.hpp"
#include "app/commands/CommandResults.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <benchmark/benchmark.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

using namespace korvessan;

namespace {

// The constructor fills the film's state first and collects texts last, since the catalogue is
// read from that state. Data added after the last line of the constructor would be searched by the
// palette benchmarks but missing from texts, so the row counter and the ICU pass would no longer
// cover the same rows.
struct BigFilm {
  std::unique_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  std::vector<std::string> texts;

  BigFilm() {
    std::vector<ReviewComment> notes;
    for (int i = 0; i < 1000; ++i) {
      SampleFilm::NoteSpec spec;
      spec.number = i + 1;
      spec.text = "Hold the look on her face a beat longer, note " + std::to_string(i + 1);
      spec.time = i * 2.0;
      notes.push_back(SampleFilm::note(spec));
    }
    film->state().setNotes(std::move(notes));
    Dailies dailies;
    for (int s = 0; s < 40; ++s) {
      DailiesScene scene;
      scene.id = "scene-" + std::to_string(s);
      scene.number = s + 1;
      // Among the strings set in this constructor, only these titles contain "loc" when case is
      // ignored, while "l" also occurs in the notes and captions. Rewording them changes how much
      // the two queries find.
      scene.title = "Location " + std::to_string(s + 1);
      scene.locked = s % 7 == 0;
      scene.setups = {{std::to_string(s + 1) + "A", "Wide, window light"}, {std::to_string(s + 1) + "B", "Close"}};
      dailies.scenes.push_back(scene);
    }
    for (int t = 0; t < 500; ++t) {
      // Scene and setup have to agree with the scenes built above. Take 45 goes to scene-5, setup
      // 6A, as take number 10. Take 165 gets the same three values, because they repeat after 120
      // takes, so only the asset ID tells takes apart.
      TakeInfo take(std::string("scene-") + std::to_string(t % 40), std::to_string(t % 40 + 1) + "A",
                    std::to_string(t % 12 + 1));
      take.assetID = "take-" + std::to_string(t);
      take.caption = "Slow push in on the lake, golden light";
      take.circled = t % 5 == 0;
      // Keyed by the asset ID, which is unique per t; a key that repeated would overwrite an
      // earlier take and leave fewer than 500.
      dailies.takes[take.assetID] = take;
    }
    film->state().setDailies(std::move(dailies));
    std::vector<ReviewCut> cuts;
    for (int c = 0; c < 20; ++c)
      cuts.emplace_back("cut-" + std::to_string(c), "Cut " + std::to_string(c + 1), c, "sequence-main",
                        1.7e9 + c * 86400);
    film->state().setCuts(std::move(cuts));
    for (const auto& item : catalog().items()) texts.push_back(item.text());
  }
  CommandCatalog catalog() { return CommandCatalog(*film, nullptr, {}, {}); }
};

// Built on the first call and then shared. Each benchmark calls this before its loop, so filling
// the film is not timed.
BigFilm& big() {
  static BigFilm film;
  return film;
}

void PaletteGroups(benchmark::State& state, const char* query) {
  auto& b = big();
  // Held as a local value outside the loop, so the timed part is the grouping alone.
  const auto items = b.catalog().items();
  for (auto _ : state) {
    auto groups = CommandResults::groups(*b.film, items, query, std::nullopt, "");
    benchmark::DoNotOptimize(groups);
  }
  // Counts the catalogue's items, not the rows that matched the query.
  state.counters["rows"] = double(b.texts.size());
}
BENCHMARK_CAPTURE(PaletteGroups, l, "l")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaletteGroups, loc, "loc")->Unit(benchmark::kMillisecond);

void PaletteGroupsWithCatalog(benchmark::State& state, const char* query) {
  auto& b = big();
  for (auto _ : state) {
    // The catalogue is made inside the loop here; the gap to PaletteGroups for the same query is
    // the price of making it.
    auto groups = CommandResults::groups(*b.film, b.catalog().items(), query, std::nullopt, "");
    benchmark::DoNotOptimize(groups);
  }
  state.counters["rows"] = double(b.texts.size());
}
BENCHMARK_CAPTURE(PaletteGroupsWithCatalog, l, "l")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaletteGroupsWithCatalog, loc, "loc")->Unit(benchmark::kMillisecond);

// The catalogue alone, which every keystroke rebuilds.
void CatalogItems(benchmark::State& state) {
  auto& b = big();
  for (auto _ : state) benchmark::DoNotOptimize(b.catalog().items());
}
BENCHMARK(CatalogItems)->Unit(benchmark::kMillisecond);

// The floor: every row's text lower-cased and composed once.
void OneIcuPass(benchmark::State& state) {
  auto& b = big();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  for (auto _ : state) {
    size_t length = 0;
    for (const auto& t : b.texts) {
      icu::UnicodeString s = icu::UnicodeString::fromUTF8(t);
      s.toLower(icu::Locale::getRoot());
      // ICU calls do nothing when handed a failed status, so each text starts with a fresh one and
      // an error cannot carry over to the next.
      UErrorCode e = U_ZERO_ERROR;
      length += size_t(nfc->normalize(s, e).length());
    }
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(OneIcuPass)->Unit(benchmark::kMillisecond);

}  // namespace
