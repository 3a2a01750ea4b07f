#pragma once

// Runs the real korvessan-app in a snapshot mode, in a fresh folder, and reads
// its pictures back with the outside tools.

#include "app/snapshots/Snapshots.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvessan::testing {

// Read whole through the stream's buffer: a character at a time, at the
// tests' -O0, the scenes' trees and pictures took seconds of every run.
inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream all;
  if (in) all << in.rdbuf();
  return all.str();
}

inline std::string readText(const std::filesystem::path& p) {
  return readBytes(p);
}

inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

inline std::string probeSize(const std::filesystem::path& png);

// A scene as the real application draws it: its picture's size as ffprobe
// reads it, and its item tree; both empty when the run failed.
struct DrawnScene {
  std::string size;
  JSONValue tree;
};

struct SnapshotRun {
  TestFolder folder;
  TestFolder temporary;  // the runner's TMPDIR: its private folders go here

  ChildRun app(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {}) const {
    ChildLaunch how;
    how.program = KORVESSAN_APP_BINARY;
    how.arguments = std::move(arguments);
    how.workingDirectory = folder.path();
    how.environment = std::move(environment);
    how.environment["TMPDIR"] = temporary.path().string();
    return ChildProcesses::run(how);
  }

  DrawnScene draw(const std::string& scene) const {
    auto tree = folder / (scene + ".json");
    auto png = folder / (scene + ".png");
    auto result = app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
    EXPECT_EQ(result.termination.status, 0) << result.errors;
    if (result.termination.status != 0) return {};
    return {probeSize(png), json::parse(readText(tree))};
  }
};

inline std::string probeSize(const std::filesystem::path& png) {
  ChildLaunch how;
  how.program = "ffprobe";
  how.arguments = {"-v",  "error",       "-select_streams", "v:0", "-show_entries", "stream=width,height",
                   "-of", "csv=s=x:p=0", png.string()};
  auto run = ChildProcesses::run(how);
  std::string out = run.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// ffmpeg's digest of the decoded picture.
inline std::string frameDigest(const std::filesystem::path& png) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error", "-i", png.string(), "-f", "framemd5", "-"};
  auto run = ChildProcesses::run(how);
  auto end = run.output.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  auto start = run.output.find_last_of(", ", end);
  return run.output.substr(start + 1, end - start);
}

// Each picture's size and ffmpeg's digest of it, read by one ffmpeg for the
// whole list: starting ffmpeg costs more than reading a picture, and a run
// draws hundreds. A list ffmpeg can't read whole is read a picture at a
// time, so the picture at fault is the one left empty.
struct FrameRead {
  std::string size, digest;
};

inline std::vector<FrameRead> frameReads(const std::vector<std::filesystem::path>& pngs) {
  std::vector<FrameRead> reads(pngs.size());
  if (pngs.empty()) return reads;
  if (pngs.size() == 1) return {{probeSize(pngs[0]), frameDigest(pngs[0])}};
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error"};
  for (const auto& png : pngs) how.arguments.insert(how.arguments.end(), {"-i", png.string()});
  for (std::size_t i = 0; i < pngs.size(); ++i)
    how.arguments.insert(how.arguments.end(), {"-map", std::to_string(i) + ":v"});
  how.arguments.insert(how.arguments.end(), {"-f", "framemd5", "-"});
  auto run = ChildProcesses::run(how);
  std::istringstream lines(run.output);
  std::size_t sizes = 0, digests = 0;
  for (std::string line; std::getline(lines, line);) {
    std::size_t stream = 0;
    if (line.rfind("#dimensions ", 0) == 0) {
      // "#dimensions 3: 720x660"
      std::size_t colon = line.find(": ");
      stream = std::stoul(line.substr(12, colon - 12));
      if (colon == std::string::npos || stream >= pngs.size()) continue;
      reads[stream].size = line.substr(colon + 2);
      ++sizes;
    } else if (!line.empty() && line[0] != '#') {
      // "3,          0,          0,        1,  1555200, e662862beefd04babe084c5fdad3c602"
      stream = std::stoul(line);
      std::size_t last = line.find_last_of(", ");
      if (stream >= pngs.size() || last == std::string::npos || !reads[stream].digest.empty()) continue;
      reads[stream].digest = line.substr(last + 1);
      ++digests;
    }
  }
  if (run.termination.reason != ChildTermination::Reason::exit || run.termination.status != 0 || sizes != pngs.size() ||
      digests != pngs.size()) {
    for (std::size_t i = 0; i < pngs.size(); ++i) reads[i] = {probeSize(pngs[i]), frameDigest(pngs[i])};
  }
  return reads;
}

inline int distinctColours(const std::filesystem::path& png) {
  QImage image(QString::fromStdString(png.string()));
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return int(colours.size());
}

// Item-tree searches: the first item of a dumped tree with an objectName.
inline const JSONValue* find(const JSONValue& node, const std::string& objectName) {
  if (node.value("objectName", "") == objectName) return &node;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (auto* found = find(child, objectName)) return found;
  return nullptr;
}

inline const JSONValue& named(const JSONValue& tree, const std::string& objectName) {
  static const JSONValue none = JSONValue::object();
  auto* found = find(tree, objectName);
  EXPECT_TRUE(found) << objectName;
  return found ? *found : none;
}

inline void each(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  visit(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) each(child, visit);
}

}  // namespace korvessan::testing
