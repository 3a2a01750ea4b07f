#pragma once

// Tool servers (`korvessan mcp`) writing one film without pause, as agents
// at work do, each call sent once the last is answered: notes, edits and readings one after another, each server killed
// with SIGKILL a moment into its life and started again, whatever it was
// doing (a write, its commit, a checkpoint, its own opening of the film).

#include "core/json/Json.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing {

class KilledToolServers {
public:
  // `program` is the `korvessan` executable; `environment` the servers' own;
  // `edit` makes the edit operation a server sends n-th (one the film's
  // sequence takes, as a real agent's would).
  KilledToolServers(std::string program, std::string film, std::map<std::string, std::string> environment,
                    std::function<JSONValue(int)> edit, int servers = 2)
      : program_(std::move(program)), film_(std::move(film)), edit_(std::move(edit)) {
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto& [name, value] : environment) environment_.push_back(name + "=" + value);
    for (int n = 0; n < servers; ++n) threads_.emplace_back([this, n] { serve(n); });
  }
  ~KilledToolServers() { stop(); }
  KilledToolServers(const KilledToolServers&) = delete;
  KilledToolServers& operator=(const KilledToolServers&) = delete;

  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  // Servers started so far, and their calls answered as done.
  int starts() const { return starts_; }
  int done() const { return done_; }

private:
  // One server's life: spawned on pipes, fed calls, killed.
  struct Life {
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string unread;
    ~Life() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      if (input >= 0) ::close(input);
      if (output >= 0) ::close(output);
    }
    bool send(const std::string& line) {
      const std::string whole = line + "\n";
      return ::write(input, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size());
    }
    std::vector<std::string> answers() {
      char chunk[65536];
      for (ssize_t n; (n = ::read(output, chunk, sizeof chunk)) > 0;) unread.append(chunk, static_cast<size_t>(n));
      std::vector<std::string> lines;
      for (size_t end; (end = unread.find('\n')) != std::string::npos;) {
        lines.push_back(unread.substr(0, end));
        unread.erase(0, end + 1);
      }
      return lines;
    }
  };

  static std::string call(int id, const std::string& tool, const JSONValue& arguments) {
    return json::dump(JSONValue{{"jsonrpc", "2.0"},
                                {"id", id},
                                {"method", "tools/call"},
                                {"params", {{"name", tool}, {"arguments", arguments}}}});
  }

  bool spawn(Life& life) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {program_, "mcp", "--project", film_};
    std::vector<char*> args, env;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : environment_) env.push_back(e.data());
    env.push_back(nullptr);
    const bool spawned = ::posix_spawn(&life.pid, program_.c_str(), &actions, nullptr, args.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    life.input = in[1];
    life.output = out[0];
    ::fcntl(life.output, F_SETFL, O_NONBLOCK);
    if (!spawned) life.pid = -1;
    return spawned;
  }

  void serve(int n) {
    std::mt19937 random(static_cast<unsigned>(n * 7919 + 17));
    int64_t revision = 1;
    for (int lived = 0; !stop_; ++lived) {
      Life life;
      if (!spawn(life)) return;
      ++starts_;
      life.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                R"("capabilities":{},"clientInfo":{"name":"agent","version":"1"}}})");
      life.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
      const auto dies = std::chrono::steady_clock::now() + std::chrono::milliseconds(400 + random() % 2600);
      for (int i = 1; !stop_ && std::chrono::steady_clock::now() < dies; ++i) {
        const std::string who =
            "Agent " + std::to_string(n) + " note " + std::to_string(lived) + "." + std::to_string(i);
        switch (i % 3) {
          case 0:
            life.send(call(i, "korvessan_add_comment", JSONValue{{"text", who}, {"time", 2}}));
            break;
          case 1:
            life.send(call(i, "korvessan_edit",
                           JSONValue{{"baseEditRevision", revision},
                                     {"operations", JSONValue::array({edit_(int(random() % 1000))})}}));
            break;
          default:
            life.send(call(i, "korvessan_feedback", JSONValue::object()));
            break;
        }
        // As an agent does: the next call once this one is answered, unless
        // the server is killed first.
        const std::string mine = "{\"id\":" + std::to_string(i) + ",";
        for (bool answered = false; !answered && !stop_ && std::chrono::steady_clock::now() < dies;) {
          pollfd ready{life.output, POLLIN, 0};
          ::poll(&ready, 1, 20);
          for (const auto& line : life.answers()) {
            // The edit goes on from the revision the film is now at.
            if (const auto at = line.find("the cut is now at "); at != std::string::npos)
              revision = std::atoll(line.c_str() + at + 18);
            if (line.find("\"isError\":false") != std::string::npos) ++done_;
            answered = answered || line.rfind(mine, 0) == 0;
          }
        }
      }
    }
  }

  std::string program_, film_;
  std::function<JSONValue(int)> edit_;
  std::vector<std::string> environment_;
  std::atomic<bool> stop_{false};
  std::atomic<int> starts_{0}, done_{0};
  std::vector<std::thread> threads_;
};

}  // namespace korvessan::testing
