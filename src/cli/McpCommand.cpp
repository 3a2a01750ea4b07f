// `korvessan mcp [--project <film> | --sample] [--job <kind>]`: the MCP tool server on
// standard input and output.
#include "cli/Commands.hpp"
#include "cli/FilmEndings.hpp"
#include "cli/ToolsModuleLoader.hpp"
#include "core/KorvessanError.hpp"
#include "core/db/Database.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/FreedMemory.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/ProcessEnding.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "tools/runtime/ToolPaths.hpp"
#include "tools/server/KorvessanMCPServer.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

namespace korvessan::cli {

namespace {

// Tests may shorten the per-call time limit (and, in the tools module, the
// script limits); nothing else can.
void applyTestLimit() {
  if (!KorvessanPaths::isTesting()) return;
  const char* text = std::getenv("KORVESSAN_TOOL_CALL_LIMIT");
  if (!text || !*text) return;
  double seconds = 0;
  auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
  if (error == std::errc() && *end == '\0' && std::isfinite(seconds) && seconds > 0)
    KorvessanMCPServer::callLimit = seconds;
}

// The sample film, made by the tools module on first use.
std::string sampleFilm() {
  std::string folder;
  loadToolsModule().sampleFilm(folder);
  return folder;
}

// A server killed outright stops nothing itself: its own reaper stops the
// programs its calls started once its pipe from the server closes, however
// the server ends.
void startReaper() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  try {
    // Never stopped here; held where the exit's leak check finds it.
    [[maybe_unused]] static ChildProcess* volatile reaper = nullptr;
    reaper = new ChildProcess(ChildProcesses::startReaper(self));
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("Couldn’t start the reaper: ") + e.what(), "processes");
  }
}

// Under a limit on the user's threads, the pools the media libraries start,
// a thread a processor each otherwise, take what it leaves them: libvips a
// share, since a thread it can't start fails the one picture; BLAS and
// OpenMP none beside the caller's, since one they can't start ends the
// process (OpenBLAS raises SIGINT, OpenMP exits). Under a limit on the
// address space the same: each BLAS thread reserves its stack and buffers, and
// a gigabyte runs out before the pool has started. They read it as they load,
// after this; set before any other thread runs.
void shareLibraryPools() {
  // BLAS's pool starts a thread a processor as the tools load and never
  // gives them back: a control group the server is moved into later counts
  // them all, and a thread the pool then can't start ends the process. The
  // speech model keeps BLAS to the caller's thread anyway.
  ::setenv("OPENBLAS_NUM_THREADS", "1", 0);
  if (Shortage::addressSpaceLimited())
    for (const char* pool : {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"}) ::setenv(pool, "1", 0);
  if (!ThreadRoom::left()) return;
  const std::string each = std::to_string(ThreadRoom::share(std::max(1u, std::thread::hardware_concurrency()), 16));
  ::setenv("VIPS_CONCURRENCY", each.c_str(), 0);
  for (const char* pool : {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"}) ::setenv(pool, "1", 0);
}

int runServer(std::string project, const std::string& jobName, bool sample) {
  shareLibraryPools();
  // Each thread's own malloc arena reserves 64 MB of address space: with a
  // pool of calls' threads, a limit on it would run out long before memory.
  ::mallopt(M_ARENA_MAX, 4);
  // A look of ten takes left its pools' frees held at rest: twice what the
  // server held before it.
  FreedMemory::giveBackEvery(std::chrono::seconds(15));
  std::optional<EditorJob> job;
  if (!jobName.empty()) job = enumFromName<EditorJob>(jobName);
  closeFilmsOnEndingSignals();
  giveUpWaitsWhenInputEnds(0);
  startReaper();
  // A film that does not open is refused before anything is served.
  std::shared_ptr<ToolRouter> router;
  try {
    if (sample) {
      project = sampleFilm();
      std::cerr << "Korvessan's tool server is serving " << project
                << " over standard input and output (MCP). Point an agent at: korvessan mcp --project " << project
                << "\n";
    }
    project = ToolPaths::expandTilde(project);
    std::shared_ptr<ProjectStore> store;
    if (!project.empty()) {
      store = std::make_shared<ProjectStore>(project);
      // A film that cannot be read makes no runtime; it is refused here, not at the first call.
      store->read(std::nullopt);
    }
    // The tools, and the media libraries under them, load in the background
    // once the client has its list, which is answered without them.
    router = std::make_shared<cli::ModuleRouter>(store);
  } catch (const std::exception& e) {
    // The ending signal's thread ends the process by that signal, once the
    // films are closed; the making it stopped failing is no failure to report.
    if (ProcessEnding::begun())
      for (;;) ::pause();
    // SQLite's own words name no film.
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    const std::string why = database && database->isBusy()
                                ? "Another program held the film at " + project +
                                      " past 10 seconds, so it wasn’t opened. Start the server again in a moment."
                                : std::string(e.what());
    // Kept in the log; the one line on standard error is all the client that
    // started the server sees of why it ended before serving.
    KorvessanLog::error(why, "tools");
    std::cerr << "korvessan mcp: " << why << "\n";
    return 1;
  }
  applyTestLimit();
  // A client that goes away shows as a failed write, not a killed server.
  std::signal(SIGPIPE, SIG_IGN);
  KorvessanMCPServer::run(router, job);
  // A call given up at its time limit, or a film's background check, may
  // still be running; it must not meet the process's static destructors.
  endClosingFilms(0);
}

const RegisterCommand mcpRegistration([](CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("mcp", "Serve Korvessan's tools to an editor agent over MCP (standard input and output).");
  auto project = std::make_shared<std::string>();
  auto job = std::make_shared<std::string>();
  command->add_option("--project", *project, "The film folder to serve");
  std::vector<std::string> jobs;
  for (const auto& [value, name] : EnumNames<EditorJob>::names) jobs.emplace_back(name);
  command->add_option("--job", *job, "The editor job the server runs for")->check(CLI::IsMember(jobs));
  auto sample = std::make_shared<bool>(false);
  command->add_flag("--sample", *sample, "Serve the sample film, made on first use");
  command->callback([project, job, sample, &exitCode] { exitCode = runServer(*project, *job, *sample); });
});

}  // namespace

}  // namespace korvessan::cli
