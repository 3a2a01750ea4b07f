// Which shared libraries each mode of the executable loads, as the dynamic
// loader itself reports them (LD_DEBUG=files): the media libraries are
// loaded only by a tool server that has a call to make, never by the
// watchdog or the script engine.

#include "Subprocess.hpp"
#include "core/store/ProjectStore.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace korvessan::testing::loadedlibrariestest {

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using subprocess::runProgram;
using subprocess::TempFolder;

namespace {

const std::string kBinary = KORVESSAN_BINARY;

// The file names the loader reports loading, from its "file=<name> [n];" lines.
std::set<std::string> loaded(const std::string& err) {
  std::set<std::string> names;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("file=");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 5, line.find(' ', at) - at - 5);
    names.insert(name.substr(name.rfind('/') + 1));
  }
  return names;
}

bool anyStartsWith(const std::set<std::string>& names, const std::string& prefix) {
  for (const auto& name : names)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

const char* const kMedia[] = {"libavcodec", "libavformat", "libvips", "libpocketsphinx", "libkorvessan_tools_module"};

void expectNoMedia(const std::set<std::string>& names) {
  for (const char* media : kMedia) EXPECT_FALSE(anyStartsWith(names, media)) << media << " was loaded";
}

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"test","version":"1"}}})"
    "\n";

}  // namespace

TEST(LoadedLibraries, TheWatchdogAndTheScriptEngineLoadNoMediaLibrary) {
  ScopedEnv debug("LD_DEBUG", "files");
  {
    SCOPED_TRACE("reap");
    auto run = runProgram({kBinary, "reap"}, "");
    auto names = loaded(run.err);
    ASSERT_TRUE(anyStartsWith(names, "libsqlite3")) << "the loader's report was read: " << run.err.substr(0, 2000);
    expectNoMedia(names);
  }
  {
    SCOPED_TRACE("script");
    auto run = runProgram({kBinary, "script"}, "");
    auto names = loaded(run.err);
    ASSERT_TRUE(anyStartsWith(names, "libkorvessan_script_host")) << run.err.substr(0, 2000);
    EXPECT_TRUE(anyStartsWith(names, "libjavascriptcoregtk"));
    expectNoMedia(names);
  }
}

// A session that makes no call needs none of the media libraries (the list
// starts loading them in the background); the first call loads them, and
// answers as it always has.
TEST(LoadedLibraries, TheToolServerLoadsTheMediaLibrariesForItsCalls) {
  TempFolder folder;
  std::string film = folder.path() + "/Test.korvessan";
  ProjectStore::create(film, "Test");
  ScopedEnv debug("LD_DEBUG", "files");
  {
    SCOPED_TRACE("a session without calls");
    auto run =
        runProgram({kBinary, "mcp", "--project", film}, kInitialize + R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(R"("id":2)"), std::string::npos) << run.out;
    expectNoMedia(loaded(run.err));
  }
  {
    SCOPED_TRACE("a call");
    auto run = runProgram({kBinary, "mcp", "--project", film},
                          kInitialize + R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":)"
                                        R"({"name":"korvessan_inspect","arguments":{}}})"
                                        "\n",
                          2);  // the input stays open until both answers are out
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(R"("isError":false)"), std::string::npos) << run.out;
    auto names = loaded(run.err);
    for (const char* media : kMedia) EXPECT_TRUE(anyStartsWith(names, media)) << media << " was not loaded";
  }
}

}  // namespace korvessan::testing::loadedlibrariestest
