// A script engine that runs no JavaScript: its "code" is a JSON list of
// steps that say which protocol lines to send, so the runner's side is tested
// (and measured) without the real host. Steps:
//   {"call": name, "arguments": value}   a call line; the answer is kept
//   {"repeat": n, "step": step}           the step n times
//   {"print": text} {"stderr": text}      a print line; text on standard error
//   {"raw": text}                         text written as it stands
//   {"bytes": n}                          n bytes without a line feed
//   {"spin": seconds}                     processor work
//   {"alloc": bytes}                      memory touched, then a wait forever
//   {"wait": true}                        a wait forever
//   {"done": value, ...}                  a done line: the step as it stands, with
//                                         "answers" for the value the answers so far
//                                         and "$keep" for the keep that came
//   {"failed": text, ...}                 a failed line, the same way
//   {"environment": true}                 a print of the environment's names
//   {"exit": status}
//   {"signal": number}                    death by that signal
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;

json answers = json::array();
json startKeep;

void send(const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(1, bytes.data() + written, bytes.size() - written);
    if (n <= 0) std::_Exit(0);
    written += static_cast<size_t>(n);
  }
}

void sendLine(const json& line) {
  send(line.dump() + "\n");
}

json filled(json value) {
  if (value == "answers") return answers;
  if (value == "$keep") return startKeep;
  if (value.is_object())
    for (auto& [key, member] : value.items()) member = filled(member);
  return value;
}

void run(const json& step) {
  if (step.contains("repeat")) {
    for (int i = 0; i < step["repeat"].get<int>(); ++i) run(step["step"]);
  } else if (step.contains("call")) {
    sendLine(json{{"call", step["call"]}, {"arguments", step.value("arguments", json::object())}});
    std::string line;
    if (!std::getline(std::cin, line)) std::_Exit(0);
    answers.push_back(json::parse(line, nullptr, false));
  } else if (step.contains("print")) {
    sendLine(json{{"print", step["print"]}});
  } else if (step.contains("stderr")) {
    std::string text = step["stderr"];
    ::write(2, text.data(), text.size());
  } else if (step.contains("raw")) {
    send(step["raw"].get<std::string>());
  } else if (step.contains("bytes")) {
    send(std::string(step["bytes"].get<size_t>(), 'x'));
  } else if (step.contains("spin")) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(step["spin"].get<double>());
    volatile unsigned long sink = 0;
    while (std::chrono::steady_clock::now() < until) sink = sink + 1;
  } else if (step.contains("alloc")) {
    size_t bytes = step["alloc"];
    char* block = static_cast<char*>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i += 4096) block[i] = 1;
    for (;;) ::pause();
  } else if (step.contains("wait")) {
    for (;;) ::pause();
  } else if (step.contains("done") || step.contains("failed")) {
    sendLine(filled(step));
  } else if (step.contains("environment")) {
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) names.emplace_back(*entry, std::strcspn(*entry, "="));
    sendLine(json{{"print", json(names).dump()}});
  } else if (step.contains("exit")) {
    std::_Exit(step["exit"].get<int>());
  } else if (step.contains("signal")) {
    int number = step["signal"].get<int>();
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(99);
  }
}

}  // namespace

int main() {
  std::string line;
  if (!std::getline(std::cin, line)) return 1;
  json start = json::parse(line, nullptr, false);
  startKeep = start.value("keep", json::object());
  json steps = json::parse(start.value("code", std::string("[]")), nullptr, false);
  if (steps.is_array())
    for (const auto& step : steps) run(step);
  return 0;
}
