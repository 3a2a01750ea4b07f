// `korvessan script`: the sandboxed script engine that korvessan_run starts
// for each script. It speaks JSON lines on standard input and output. The
// engine lives in a library of its own, loaded only here, so that the other
// modes start without it.
#include "cli/Commands.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace korvessan::cli {

namespace {

constexpr const char* libraryName = "libkorvessan_script_host.so";

[[noreturn]] void serve() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::canonical("/proc/self/exe", error).parent_path();
  std::string reason = "korvessan couldn’t find its script engine";
  for (const fs::path& candidate : {folder / libraryName, folder.parent_path() / "lib" / "korvessan" / libraryName}) {
    if (!fs::exists(candidate, error)) continue;
    void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      reason = std::string("korvessan couldn’t load its script engine: ") + (why ? why : "unknown error");
      break;
    }
    if (auto start = reinterpret_cast<void (*)()>(::dlsym(library, "korvessan_script_serve"))) start();
    reason = "korvessan’s script engine has no entry";
    break;
  }
  // The runner quotes the end of standard error when no answer came.
  reason += "\n";
  (void)!::write(2, reason.data(), reason.size());
  ::_exit(1);
}

const RegisterCommand scriptRegistration([](CLI::App& app, int&) {
  auto* command = app.add_subcommand("script", "Run one script for korvessan_run (started by the tool server).");
  command->callback([] { serve(); });
});

}  // namespace

}  // namespace korvessan::cli
