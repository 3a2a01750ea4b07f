#include "tools/sample/SampleFilmMaker.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/Brief.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/MovedFootageStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/LockedFile.hpp"
#include "core/support/PartialFile.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::SampleFilmMaker {

namespace {

namespace fs = std::filesystem;

constexpr const char* filmName = "Launch film";

struct SceneSpec {
  int number;
  std::string title;
  std::vector<std::pair<std::string, std::string>> setups;  // code, description
  // The picture the scene's takes show: an FFmpeg test source, given its size and rate.
  std::string picture;
  // Where the source is smooth enough to look the same scaled up, it is drawn
  // this many times smaller each way: a smooth source drawn at full size
  // costs a processor second for every second of take.
  int drawnSmaller = 1;
  // A pattern that only drifts is drawn once, a little larger than the
  // frame, and the frame drifts across it: drawing the whole carpet anew for
  // every frame cost more than the rest of the take. It is turned to the
  // movie's colours once too, so each frame is only a window onto it.
  bool drawnOnce = false;
};

struct TakeSpec {
  std::string file;
  int scene;
  std::string setup;
  std::string code;
  std::string caption;
  // What is said in the take.
  std::string line;
  bool circled = false;
  std::optional<std::string> suggestion;
  std::vector<std::string> flags;
  bool unusable = false;
};

const std::vector<SceneSpec>& scenes() {
  static const std::vector<SceneSpec> list = {
      {1, "Cold open", {{"1A", "Street, night"}, {"1B", "Window, close"}}, "testsrc2"},
      {2,
       "Mara, the problem",
       {{"2A", "Wide, window light"}, {"2B", "Close, over shoulder"}},
       "gradients=speed=0.03",
       4},
      {3, "The ridge", {{"3A", "Wide, dusk"}, {"3B", "Close, profile"}}, "sierpinski", 1, true},
      {4, "Building it", {{"4A", "Hands, keyboard"}, {"4B", "Whiteboard"}, {"4C", "Team"}}, "cellauto=rule=110"},
      {5, "Launch day", {{"5A", "Office, day"}, {"5B", "Empty office"}}, "smptehdbars"}};
  return list;
}

const std::vector<TakeSpec>& takes() {
  static const std::vector<TakeSpec> list = {
      {"B001_C004_1018.mov", 1, "1A", "T5", "Street, car passing", "One A, take five. A car passes in the street.",
       true},
      {"B001_C006_1018.mov", 1, "1B", "T2", "Window, her reflection", "One B, take two. Her reflection in the window.",
       true},
      {"A010_C009_1021.mov",
       2,
       "2A",
       "T1",
       "\u201cSo we started with the edit, and everyone said, start with the camera.\u201d",
       "So we started with the edit, and everyone said, start with the camera.",
       false,
       std::nullopt,
       {"Flubbed line at 0:03"}},
      {"A011_C001_1021.mov", 2, "2A", "T2", "\u201cEditing was the part nobody wanted.\u201d",
       "Editing was the part nobody wanted.", true},
      {"A011_C002_1021.mov", 2, "2A", "T3", "\u201cEditing was the part nobody wanted.\u201d",
       "Editing was the part nobody wanted.", false,
       "Warmest read of the line, and she holds the look after it for two seconds."},
      {"A011_C003_1021.mov",
       2,
       "2A",
       "T4",
       "Breaks, laughs, looks to the window.",
       "Editing was the, sorry.",
       false,
       std::nullopt,
       {},
       true},
      {"A012_C001_1021.mov",
       2,
       "2B",
       "T1",
       "Hands on the keyboard, timeline scrolling.",
       "Two B, take one. Hands on the keyboard.",
       false,
       std::nullopt,
       {"B-roll"}},
      {"A012_C002_1021.mov", 2, "2B", "T2", "Hands, slower push in.", "Two B, take two. Slower push in.", false,
       "Steadier."},
      {"A012_C003_1021.mov",
       2,
       "2B",
       "T3",
       "Hands, rack focus to the screen.",
       "Two B, take three. Rack focus to the screen.",
       false,
       std::nullopt,
       {"Soft at 0:02"}},
      {"B003_C012_1019.mov", 3, "3A", "T2", "Wide, dusk. Mara walks to the edge.",
       "Three A, take two. She walks to the edge.", true},
      {"B003_C013_1019.mov", 3, "3A", "T3", "Wide, dusk, later light.", "Three A, take three. Later light.", true},
      {"B003_C015_1019.mov", 3, "3B", "T1", "Profile against the sky.", "Three B, take one. Profile against the sky.",
       false, "Her face reads; the sky doesn't win."},
      {"A014_C004_1022.mov", 4, "4A", "T1", "Hands, keyboard.", "Four A, take one. Hands on the keyboard.", true},
      {"A014_C007_1022.mov", 4, "4B", "T1", "Whiteboard, sticky notes.", "Four B, take one. The whiteboard.", false},
      {"C002_C001_1024.mov", 4, "4C", "T2", "Team at the table.", "Four C, take two. The team at the table.", false,
       "Shows she didn't do it alone."},
      {"C004_C031_1026.mov", 5, "5A", "T3", "Office, team arriving.", "Five A, take three. The team arrives.", false,
       "Best team shot."},
      {"C004_C032_1026.mov", 5, "5B", "T1", "The empty office.", "Five B, take one. The empty office.", true},
  };
  return list;
}

Brief sampleBrief() {
  Brief b;
  b.logline = "Mara spent two years building the part nobody wanted to build.";
  b.feeling = "Tired, then proud. Quiet, not triumphant. Let her face do the work.";
  b.lengthMin = 30;
  b.lengthMax = 45;
  b.audience = "People who make things";
  b.mustKeep = {"Editing was the part nobody wanted.", "Final shot of the empty office"};
  BriefReference opening;
  opening.id = "ref-opening";
  opening.title = "The Long Light, opening";
  opening.why = "For the pace. Patient, then it moves.";
  BriefReference window;
  window.id = "ref-window";
  window.title = "Window light still";
  window.why = "For the look. Warm, one source, a lot of shadow.";
  b.references = {opening, window};
  b.avoid = "Stock music swells";
  return b;
}

[[noreturn]] void fail(const std::string& why) {
  throw KorvessanError("sample_not_made", "Korvessan couldn’t make the sample film: " + why);
}

void runProgram(const std::string& program, std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = std::move(arguments);
  ChildRun done = ChildProcesses::run(how);
  if (done.termination.reason != ChildTermination::Reason::exit || done.termination.status != 0) {
    std::string said = done.errors.substr(0, 300);
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    fail(program + " stopped" + (said.empty() ? std::string(".") : ": " + said));
  }
}

// The length of the speech in a WAV file espeak-ng wrote, from its header's byte rate.
double wavSeconds(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  unsigned char header[44] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) fail("espeak-ng wrote no sound.");
  uint32_t byteRate = header[28] | header[29] << 8 | header[30] << 16 | uint32_t(header[31]) << 24;
  std::error_code error;
  auto size = fs::file_size(wav, error);
  if (error || byteRate == 0 || size < sizeof header) fail("espeak-ng wrote no sound.");
  return double(size - sizeof header) / byteRate;
}

// One take: the scene's picture at 1080p and 24 frames a second, the line
// spoken half a second in, and a second of room after it.
void makeTake(const TakeSpec& take, size_t index, const fs::path& folder, const fs::path& scratch) {
  fs::path speech = scratch / (std::to_string(index) + ".wav");
  runProgram("espeak-ng", {"-v", "en-us", "-s", "160", "-w", speech.string(), take.line});
  double seconds = std::max(3.0, std::ceil(wavSeconds(speech) + 1.5));
  const SceneSpec& scene = scenes()[size_t(take.scene - 1)];
  std::string picture = scene.picture;
  picture += picture.find('=') == std::string::npos ? "=" : ":";
  if (scene.drawnOnce) {
    // A margin of 120 on every side; each take drifts its own way.
    picture += fmt::format(
        "s=2160x1320:r=24,trim=end_frame=1,format=yuv420p,loop=loop=-1:size=1,"
        "crop=1920:1080:x='120+100*sin(t/3+{0})':y='120+100*cos(t/4+{0})'",
        index);
  } else {
    picture += fmt::format("s={}x{}:r=24", 1920 / scene.drawnSmaller, 1080 / scene.drawnSmaller);
    if (scene.picture.rfind("gradients", 0) == 0) picture += ":seed=" + std::to_string(index + 1);
    if (scene.drawnSmaller != 1) picture += ",scale=1920:1080";
  }
  runProgram("ffmpeg", {"-nostdin",
                        "-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        picture,
                        "-i",
                        speech.string(),
                        "-filter_complex",
                        "[1:a]adelay=500:all=1,apad,aresample=48000[a]",
                        "-map",
                        "0:v",
                        "-map",
                        "[a]",
                        "-t",
                        fmt::format("{}", seconds),
                        "-c:v",
                        "libx264",
                        "-preset",
                        "ultrafast",
                        "-pix_fmt",
                        "yuv420p",
                        "-g",
                        "24",
                        "-threads",
                        "1",
                        "-c:a",
                        "aac",
                        "-b:a",
                        "96k",
                        (folder / take.file).string()});
}

// Which takes are made so far, for the importer that follows the makers, and
// whether the importer gave up on them.
class MadeTakes {
public:
  explicit MadeTakes(size_t count) : made_(count, false) {}
  void made(size_t index) {
    {
      std::lock_guard lock(mutex_);
      made_[index] = true;
    }
    changed_.notify_all();
  }
  void failed(std::exception_ptr failure) {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::move(failure);
    }
    changed_.notify_all();
  }
  // Waits until take `index` is made; a maker's failure is thrown here.
  void waitFor(size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return made_[index] || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }
  void abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> made_;
  std::exception_ptr failure_;
  std::atomic<bool> abandoned_{false};
};

// Makes every take, one a processor: each encoder on a single thread spent
// a fifth less processor time than on two, for the same takes.
void makeAll(const fs::path& folder, const fs::path& scratch, MadeTakes* progress = nullptr) {
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (size_t i = next++; i < takes().size() && !(progress && progress->abandoned()); i = next++) {
      try {
        makeTake(takes()[i], i, folder, scratch);
        if (progress) progress->made(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        if (progress) progress->failed(failure);
        next = takes().size();
      }
    }
  };
  size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 12);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  for (auto& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

JSONValue call(ToolRuntime& film, const std::string& name, const JSONValue& arguments) {
  return film.invoke(name, arguments).value;
}

int64_t revisionOf(ToolRuntime& film) {
  return film.store().revision();
}

// The takes come in through the import tool, are transcribed on the device,
// and are logged by scene; the director's brief, circles, assembly cut and
// two notes follow, each the way the program makes them.
void fill(ToolRuntime& film, const fs::path& takesFolder, const fs::path& finalFolder, MadeTakes& made) {
  // Each take comes in, in order, as soon as it is made, and is heard while
  // the later ones are still being made.
  std::vector<std::string> ids;
  std::vector<std::string> jobs;
  for (size_t i = 0; i < takes().size(); ++i) {
    made.waitFor(i);
    JSONValue imported = call(film, "korvessan_import", {{"path", (takesFolder / takes()[i].file).string()}});
    ids.push_back(imported["asset"]["id"].get<std::string>());
    jobs.push_back(call(film, "korvessan_transcribe", {{"assetID", ids.back()}})["id"]);
  }

  ProjectStore& store = film.store();
  store.brief().saveBrief(sampleBrief(), LibraryFolders::stylesFolder());

  JSONValue sceneList = JSONValue::array();
  for (const auto& scene : scenes()) {
    JSONValue setups = JSONValue::array();
    for (const auto& [code, description] : scene.setups)
      setups.push_back({{"code", code}, {"description", description}});
    sceneList.push_back({{"number", scene.number}, {"title", scene.title}, {"setups", setups}});
  }
  JSONValue takeList = JSONValue::array();
  for (size_t i = 0; i < takes().size(); ++i) {
    const TakeSpec& take = takes()[i];
    JSONValue entry{{"assetID", ids[i]},        {"sceneNumber", take.scene}, {"setupCode", take.setup},
                    {"code", take.code},        {"caption", take.caption},   {"flags", take.flags},
                    {"unusable", take.unusable}};
    if (take.suggestion) entry["suggestion"] = *take.suggestion;
    takeList.push_back(entry);
  }
  call(film, "korvessan_log_dailies", {{"scenes", sceneList}, {"takes", takeList}});
  for (size_t i = 0; i < takes().size(); ++i)
    if (takes()[i].circled) store.dailies().setCircle(ids[i], true);

  // The assembly: the director asks for it, the editor cuts the circled
  // takes whole, a batch a scene, and delivers.
  Turnover assembly = store.turnovers().turnOver({}, "assembly", Latitude::free, false, std::nullopt, std::nullopt);
  call(film, "korvessan_turnover_update", {{"turnoverID", assembly.id}, {"state", "cutting"}});
  Project project = store.read();
  double at = 0;
  for (const auto& scene : scenes()) {
    JSONValue operations = JSONValue::array();
    for (size_t i = 0; i < takes().size(); ++i) {
      if (takes()[i].scene != scene.number || !takes()[i].circled) continue;
      auto asset = std::find_if(project.assets.begin(), project.assets.end(),
                                [&](const MediaAsset& a) { return a.id == ids[i]; });
      if (asset == project.assets.end()) fail("a take went missing after it came in.");
      double length = asset->duration.seconds();
      operations.push_back(
          {{"op", "insert"}, {"assetID", ids[i]}, {"sourceRange", {{"start", 0}, {"end", length}}}, {"at", at}});
      at += length;
    }
    call(film, "korvessan_edit",
         {{"baseEditRevision", revisionOf(film)},
          {"idempotencyKey", "sample-assembly-" + std::to_string(scene.number)},
          {"summary", "Scene " + std::to_string(scene.number) + ", " + scene.title},
          {"operations", operations}});
  }
  for (const auto& job : jobs) film.waitForJob(job);
  JSONValue delivered =
      call(film, "korvessan_turnover_complete", {{"turnoverID", assembly.id}, {"answers", JSONValue::array()}});
  std::string cutID = delivered["cut"]["id"];
  int64_t cutRevision = delivered["cut"]["editRevision"];

  NoteFields pace;
  pace.kind = NoteKind::pace;
  store.notes().addComment("Cold open takes too long to get to her face.", "Director", std::nullopt, cutRevision, cutID,
                           std::nullopt, MediaTime::fromSeconds(2), std::nullopt, pace);
  NoteFields feeling;
  feeling.kind = NoteKind::feeling;
  store.notes().addComment("I want to feel how tired she was here. Let it sit.", "Director", std::nullopt, cutRevision,
                           cutID, MediaRange::fromSeconds(at > 12 ? 8 : 0, at > 12 ? 12 : at), std::nullopt,
                           std::nullopt, feeling);

  // The takes are found where the film will be once it is in place.
  std::vector<AssetRelink> moved;
  for (const auto& asset : store.read().assets) {
    fs::path path(asset.path);
    moved.push_back({asset.id, (finalFolder / path.parent_path().filename() / path.filename()).string(), asset.fileSize,
                     asset.modifiedAt, asset.duration, std::nullopt});
  }
  store.movedFootage().relink(moved, "sample-in-place");
}

// Holds the maker's lock for as long as it lives.
class MakerLock {
public:
  explicit MakerLock(const fs::path& path) : lock_(path, 0600, LockedFile::Links::follow) {
    if (!lock_.held()) fail("its lock file can’t be opened (" + path.string() + ").");
  }

private:
  LockedFile lock_;
};

constexpr const char* makingPrefix = ".Sample making ";

void make(const fs::path& target) {
  fs::path parent = target.parent_path();
  // Left by a maker that was stopped; no maker runs now, as the lock is ours.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error))
    if (entry.path().filename().string().rfind(makingPrefix, 0) == 0) fs::remove_all(entry.path(), error);

  fs::path making = parent / (makingPrefix + newUpperUUID().substr(0, 8) + ".korvessan");
  // Gone with the making when it fails, and with every ending but a crash.
  PartialFile partial(making);
  std::optional<PartialFile> cache;
  {
    std::shared_ptr<ProjectStore> store = ProjectStore::create(making, filmName);
    std::optional<fs::path> cacheFolder;
    try {
      cacheFolder = KorvessanPaths::cacheForFilm(store->read().id);
    } catch (const std::exception&) {
      // An id the caches refuse has no cache folder to clear.
    }
    if (cacheFolder) cache.emplace(*cacheFolder);
    fs::path takesFolder = making / "Footage";
    fs::path scratch = making / "Speech";
    fs::create_directories(takesFolder);
    fs::create_directories(scratch);
    auto film = ToolRuntime::make(store);
    MadeTakes made(takes().size());
    std::thread makers([&] {
      try {
        makeAll(takesFolder, scratch, &made);
      } catch (...) {
        made.failed(std::current_exception());
      }
    });
    try {
      fill(*film, takesFolder, target, made);
    } catch (...) {
      // The takes still to be made are left unmade, and what hears the
      // ones brought in ends before their folder goes.
      made.abandon();
      makers.join();
      film->cancelAll();
      film->waitForJobs(std::chrono::seconds(60));
      throw;
    }
    makers.join();
    fs::remove_all(scratch);
    film->waitForJobs(std::chrono::seconds(60));
  }
  fs::rename(making, target);
  partial.keep();
  if (cache) cache->keep();
}

}  // namespace

fs::path folder() {
  return KorvessanPaths::applicationSupport() / "Sample.korvessan";
}

fs::path ensure() {
  fs::path target = folder();
  std::error_code error;
  if (fs::exists(target / "project.sqlite", error)) return target;
  fs::create_directories(target.parent_path(), error);
  if (error) fail("its folder can’t be made (" + target.parent_path().string() + ").");
  MakerLock lock(target.parent_path() / ".Sample making.lock");
  // Another maker may have finished while this one waited.
  if (fs::exists(target / "project.sqlite", error)) return target;
  if (fs::exists(fs::symlink_status(target, error)))
    fail("something that isn’t a film is already at " + target.string() + ".");
  try {
    make(target);
  } catch (const KorvessanError& e) {
    if (e.code() == "sample_not_made") throw;
    fail(e.message());
  } catch (const std::exception& e) {
    fail(e.what());
  }
  KorvessanLog::info("Made the sample film at " + target.string(), "sample");
  return target;
}

void makeTakes(const fs::path& folder) {
  fs::path scratch = folder / "Speech";
  fs::create_directories(scratch);
  makeAll(folder, scratch);
  fs::remove_all(scratch);
}

}  // namespace korvessan::SampleFilmMaker
