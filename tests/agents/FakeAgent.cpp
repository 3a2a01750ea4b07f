// A stand-in for an agent program, scripted by a JSON file named in
// FAKE_AGENT_SCRIPT: it records how it was started (arguments, folder,
// environment, process id) and then writes, waits, ignores signals, leaves a
// grandchild holding its pipes and exits as told. The editor runner's tests
// drive it.
//
// {"record": "<path>", "ignore": ["INT"], "steps": [
//    {"out": "text"}, {"err": "text"}, {"waitMs": 50}, {"grandchild": "<pid file>"},
//    {"readLines": 1}, {"exit": 3}]}
//
// Started by the runner, whose agents get an exact environment, it finds its
// script beside the film's Editor folder it runs in: "fake-agent-<run id>.json"
// in the film folder. A script of {"starts": [s1, s2, ...]} plays s1 at the
// first start, s2 at the second, and so on.

#include "core/json/Json.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

using korvessan::JSONValue;

namespace {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string scriptPath;
  if (const char* named = std::getenv("FAKE_AGENT_SCRIPT")) {
    scriptPath = named;
  } else if (const char* run = std::getenv("KORVESSAN_RUN_ID")) {
    scriptPath = std::string("../fake-agent-") + run + ".json";
  } else {
    return 90;
  }
  std::ifstream in(scriptPath);
  if (!in) return 91;
  std::stringstream text;
  text << in.rdbuf();
  JSONValue script = korvessan::json::parse(text.str());
  if (script.contains("starts")) {
    // The first start whose mark is not yet made.
    size_t start = 0;
    for (; start + 1 < script["starts"].size(); ++start) {
      std::string mark = scriptPath + ".start-" + std::to_string(start);
      int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
    }
    JSONValue chosen = script["starts"][start];
    script = chosen;
  }

  // Deaf before the record is written: a test that waits for the record may
  // signal at once.
  if (script.contains("ignore"))
    for (const auto& name : script["ignore"]) {
      if (name == "INT") ::signal(SIGINT, SIG_IGN);
      if (name == "TERM") ::signal(SIGTERM, SIG_IGN);
    }
  if (script.contains("record")) {
    JSONValue record = {{"arguments", JSONValue::array()}, {"environment", JSONValue::object()}};
    for (int i = 1; i < argc; ++i) record["arguments"].push_back(argv[i]);
    record["pid"] = int(::getpid());
    char cwd[4096];
    record["folder"] = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      auto eq = entry.find('=');
      if (eq != std::string::npos) record["environment"][entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::ofstream(script["record"].get<std::string>()) << record.dump();
  }
  for (const auto& step : script["steps"]) {
    if (step.contains("out")) writeAll(1, step["out"].get<std::string>());
    if (step.contains("err")) writeAll(2, step["err"].get<std::string>());
    if (step.contains("waitMs")) std::this_thread::sleep_for(std::chrono::milliseconds(step["waitMs"].get<int>()));
    if (step.contains("grandchild")) {
      pid_t child = ::fork();
      if (child == 0) {
        // Holds the agent's pipes open after the agent and its group have
        // gone, the way a tool server that escaped would.
        ::setsid();
        std::this_thread::sleep_for(std::chrono::seconds(30));
        ::_exit(0);
      }
      std::ofstream(step["grandchild"].get<std::string>()) << child;
    }
    if (step.contains("readLines")) {
      // Echoes the lines it is sent back on standard error, for the tests to see.
      std::string line;
      for (int i = 0; i < step["readLines"].get<int>() && std::getline(std::cin, line); ++i) writeAll(2, line + "\n");
    }
    if (step.contains("exit")) return step["exit"].get<int>();
  }
  return 0;
}
