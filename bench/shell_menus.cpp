// The shell on a large film: the picture, scene and note menus and the main
// button built for a film of 5,000 clips and 2,000 notes, beside one plain
// pass over those clips and notes; and a room switch of the room probe
// beside its first switch of a round, which asks for the room shown (a
// frame drawn with no switch).

#include "app/models/FilmModel.hpp"
#include "app/shell/ContextMenus.hpp"
#include "app/shell/PrimaryActions.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "core/support/ChildProcesses.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>
#include <sstream>

using namespace korvessan;

namespace {

struct BigFilm {
  std::unique_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  std::vector<StripScene> scenes;
  std::string noteID;

  BigFilm() {
    std::vector<SampleFilm::ClipSpec> clips;
    const auto& takes = SampleFilm::takeSpecs();
    for (int i = 0; i < 5000; ++i) clips.push_back({takes[std::size_t(i) % takes.size()].id, i * 2.0, i * 2.0 + 2});
    film->state().setProject(SampleFilm::project(clips, 12));
    film->playback().setDisplayed(film->project());
    std::vector<ReviewComment> notes;
    for (int i = 0; i < 2000; ++i) {
      SampleFilm::NoteSpec spec;
      spec.number = i + 1;
      spec.text = "Note " + std::to_string(i + 1);
      spec.time = i * 5.0;
      notes.push_back(SampleFilm::note(spec));
    }
    noteID = notes[1000].id;
    film->state().setNotes(std::move(notes));
    film->playback().setPosition(5000.0);
    scenes = film->queries().stripScenes();
  }
};

BigFilm& big() {
  static BigFilm film;
  return film;
}

void MenusAndMainButton(benchmark::State& state) {
  auto& b = big();
  const StripScene scene = b.scenes.empty() ? StripScene{} : b.scenes[b.scenes.size() / 2];
  const ReviewComment note = *b.film->queries().note(b.noteID);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PictureContextMenu::entries(*b.film));
    benchmark::DoNotOptimize(SceneContextMenu::entries(*b.film, scene));
    benchmark::DoNotOptimize(NoteContextMenu::entries(*b.film, note));
    benchmark::DoNotOptimize(PrimaryActions::primary(*b.film));
  }
}
BENCHMARK(MenusAndMainButton)->Unit(benchmark::kMicrosecond);

// The least any menu could cost: one walk over the clips and the notes.
void OnePassOverClipsAndNotes(benchmark::State& state) {
  auto& b = big();
  for (auto _ : state) {
    const auto seq = b.film->queries().sequence();
    double total = 0;
    for (const auto& clip : seq->clips) total += clip.end().seconds();
    int timed = 0;
    for (const auto& n : b.film->notes()) timed += n.time ? 1 : 0;
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(timed);
  }
}
BENCHMARK(OnePassOverClipsAndNotes)->Unit(benchmark::kMicrosecond);

// One run of the room probe, Dailies then Cut for ten rounds: the Dailies
// lines are frames drawn without a switch, the Cut lines switches.
void RoomSwitchBesideAPlainFrame(benchmark::State& state) {
  for (auto _ : state) {
    ChildLaunch how;
    how.program = KORVESSAN_APP_BINARY;
    how.arguments = {"--room-probe"};
    how.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"ROOM_PROBE_ROOM", "cut"}, {"ROOM_PROBE_ROUNDS", "10"}};
    auto run = ChildProcesses::run(how);
    std::vector<double> plain, switched;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string word, room;
      int round = 0;
      double ms = 0;
      words >> word >> round >> room >> ms;
      if (round > 1) (room == "Cut" ? switched : plain).push_back(ms);  // the first round warms up
    }
    auto median = [](std::vector<double> v) {
      if (v.empty()) return 0.0;
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    state.counters["plain_frame_ms"] = median(plain);
    state.counters["dailies_to_cut_ms"] = median(switched);
  }
}
BENCHMARK(RoomSwitchBesideAPlainFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
