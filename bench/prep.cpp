// The prep store's passes beside a change of the same value that alters
// nothing (the read, decode, encode, write and event every change pays), and
// the Final Draft conversion beside libxml2's own event pass over the same
// bytes with handlers that do nothing. The script readers on texts built to
// be hard for them, at three sizes each: their times grow with the size,
// never with its square.

#include "core/Ids.hpp"
#include "core/prep/FinalDraft.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/PrepStore.hpp"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <stdlib.h>
#include <cstring>
#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// A throwaway project on disk for one benchmark. It owns both the temporary folder and the store
// whose files live inside it, so a benchmark keeps it as a local that outlives its timing loop.
struct Film {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;

  Film() {
    // mkdtemp writes the chosen name over the six X's, so it needs this writable string and not a
    // temporary.
    std::string pattern = (fs::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
  }
  ~Film() {
    // The store has to go before the folder: members are destroyed only after this body, by which
    // time its files would already have been deleted under it.
    store.reset();
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    fs::remove_all(folder, ec);
  }
};

// Rows get the ids row-0 to row-(rows - 1), and the benchmarks below address them by those names.
// Zero rows gives an empty script.
AVScript scriptOf(int rows) {
  AVScript s;
  for (int i = 0; i < rows; ++i)
    s.rows.push_back(AVRow::make("row-" + std::to_string(i), std::nullopt, {},
                                 {HeardKind::onCamera, "Host", "We walked down to the harbour before the light."}));
  return s;
}

void BM_UpdateScript40Pictures(benchmark::State& state) {
  Film film;
  film.store->prep().changeScript("setup", [](AVScript& s) { s = scriptOf(1000); });
  std::vector<PictureInput> pictures;
  // Every 25th row is named, row-0 to row-975, so the forty pictures spread over the whole script
  // and all fall inside its 1,000 rows.
  for (int i = 0; i < 40; ++i) pictures.push_back({"row-" + std::to_string(i * 25), "The harbour at dawn."});
  for (auto _ : state) benchmark::DoNotOptimize(film.store->prep().updateScript(pictures, {}, {}, {}));
}

// Uses the same 1,000 rows as BM_UpdateScript40Pictures, so the difference between the two times
// is the cost of the pass itself.
void BM_ScriptMutateNothing(benchmark::State& state) {
  Film film;
  film.store->prep().changeScript("setup", [](AVScript& s) { s = scriptOf(1000); });
  for (auto _ : state)
    benchmark::DoNotOptimize(
        film.store->values().mutate<AVScript>("script", AVScript(), "script.updated", "x", [](AVScript&) {}));
}

// The room probe's breakdown: 13 setups, 277 shots over 279 rows.
void storeProbe(Film& film) {
  film.store->prep().changeScript("setup", [](AVScript& s) { s = scriptOf(279); });
  // Shots 0 to 276 each take the row of their own number, so row-277 and row-278 stay without a
  // shot.
  film.store->prep().changeBreakdown("setup", [](Breakdown& b) {
    for (int k = 0; k < 13; ++k)
      b.setups.push_back({"setup-" + std::to_string(k), k + 1, "Place " + std::to_string(k)});
    for (int i = 0; i < 277; ++i) {
      BreakdownShot shot;
      shot.id = "shot-" + std::to_string(i);
      // Shots are dealt round the setups in turn, so one setup's shots lie 13 apart in the list.
      // 277 is 21 × 13 + 4: setup-0 to setup-3 get 22 shots, the others 21.
      shot.setupID = "setup-" + std::to_string(i % 13);
      shot.rowIDs = {"row-" + std::to_string(i)};
      shot.what = "She crosses to the window, see 2B.";
      shot.seconds = 3;
      b.shots.push_back(shot);
    }
  });
}

void BM_UpdateBreakdownOneShot(benchmark::State& state) {
  Film film;
  storeProbe(film);
  // Only the id and the text are set. shot-5 is one that storeProbe made, in setup-5 over row-5.
  ShotInput input;
  input.id = "shot-5";
  input.what = "She waits by the door.";
  for (auto _ : state) benchmark::DoNotOptimize(film.store->prep().updateBreakdown({}, {input}, {}, {}, {}));
}

void BM_BreakdownMutateNothing(benchmark::State& state) {
  Film film;
  storeProbe(film);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        film.store->values().mutate<Breakdown>("breakdown", Breakdown(), "breakdown.updated", "x", [](Breakdown&) {}));
}

// 3,000 paragraphs cycling through four types, so 750 scenes of four paragraphs and about 280 KB
// in all. The texts hold no characters that XML needs escaped, which is why they can be joined in
// as they are.
std::string finalDraftFile() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FinalDraft><Content>";
  const char* types[] = {"Scene Heading", "Action", "Character", "Dialogue"};
  for (int i = 0; i < 3000; ++i)
    xml += std::string("<Paragraph Type=\"") + types[i % 4] + "\"><Text>" +
           (i % 4 == 0 ? "INT. HARBOUR - NIGHT" : "The light turns over the water, slow and green.") +
           "</Text></Paragraph>";
  return xml + "</Content></FinalDraft>";
}

void BM_FinalDraftFountain(benchmark::State& state) {
  const std::string bytes = finalDraftFile();
  for (auto _ : state) benchmark::DoNotOptimize(FinalDraft::fountain(bytes));
}

void BM_LibxmlEmptyPass(benchmark::State& state) {
  const std::string bytes = finalDraftFile();
  xmlSAXHandler handler;
  // Callbacks left null are skipped by libxml2, so no document tree is built and freeing the
  // context below releases everything.
  std::memset(&handler, 0, sizeof handler);
  // Any value other than libxml2's SAX2 magic number selects the plain startElement and endElement
  // callbacks set here over the namespace-aware pair.
  handler.initialized = 1;
  handler.startElement = [](void*, const xmlChar*, const xmlChar**) {};
  handler.endElement = [](void*, const xmlChar*) {};
  handler.characters = [](void*, const xmlChar*, int) {};
  for (auto _ : state) {
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
    // The whole file goes in as one chunk, and the final 1 marks it as the last, so the parser
    // finishes the document here.
    xmlParseChunk(context, bytes.data(), static_cast<int>(bytes.size()), 1);
    benchmark::DoNotOptimize(context->wellFormed);
    xmlFreeParserCtxt(context);
  }
}

// About `bytes` of lines made of `line`, a blank line after every one.
std::string repeated(const std::string& line, int64_t bytes) {
  // Adds whole lines only, so the result may run past `bytes` by up to one line. A bracketRuns
  // line is 10,008 characters, 10,010 with its breaks, so asking for 65,536 bytes gives seven of
  // them, 70,070 bytes.
  std::string out;
  while (int64_t(out.size()) < bytes) out += line + "\n\n";
  return out;
}

// Long runs of opening brackets, emphasis marks and parentheses, which
// patterns that scan ahead from every mark make quadratic per line.
std::string bracketRuns(int64_t bytes) {
  std::string line;
  for (int i = 0; i < 2000; ++i) line += "[a ";
  // The 2,000 opening brackets share this single closing one, and the asterisk has no partner.
  line += "] and *b";
  for (int i = 0; i < 2000; ++i) line += "_c";
  return repeated(line, bytes);
}

void BM_ReadBracketRuns(benchmark::State& state) {
  const std::string text = bracketRuns(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ScriptImport::read(text, "Notes.md"));
  // Counts the real length of the text, not the requested size, because of that overshoot.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_StoryOfATable(benchmark::State& state) {
  // The rows are joined here and not through repeated(), whose blank lines would break the table
  // apart after its first row.
  std::string text = "| Picture | Sound |\n|---|---|\n";
  while (int64_t(text.size()) < state.range(0)) text += "| Close on the cup | HOST: Not again. We should go. |\n";
  for (auto _ : state) benchmark::DoNotOptimize(ScriptImport::story(text, "Table.md"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_FountainOddCues(benchmark::State& state) {
  std::string cue = "INT. HOUSE - DAY\n\n";
  // A line with a blank one before it and text right after it stands where Fountain expects a
  // character cue. This one is 4,000 parentheses that never close.
  for (int i = 0; i < 4000; ++i) cue += "( ";
  cue += "\nShe waits.";
  const std::string text = repeated(cue, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ScriptImport::read(text, "Odd.fountain"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(BM_UpdateScript40Pictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptMutateNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBreakdownOneShot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakdownMutateNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinalDraftFountain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibxmlEmptyPass)->Unit(benchmark::kMillisecond);
// Each size is four times the one before, so linear work takes about four times as long at each
// step, where quadratic work would take sixteen.
BENCHMARK(BM_ReadBracketRuns)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryOfATable)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FountainOddCues)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
