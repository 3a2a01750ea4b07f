#pragma once

#include "app/fixtures/SnapshotScene.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::Snapshots {

// What a command line asks of the snapshot runner. Flags match whole
// arguments only, and the arguments after a flag are taken as they stand.
struct Request {
  enum class Kind { none, single, all, popoverProbe, roomProbe };
  Kind kind = Kind::none;
  std::string name;    // single
  std::string output;  // single: the file; all: the folder
  friend bool operator==(const Request&, const Request&) = default;
};

// The first complete "--snapshot", then the first complete "--snapshot-all",
// then either probe; the whole argument list, the program's path first.
Request choose(const std::vector<std::string>& arguments);

// Every scene: the fixture sets in their order, then the kit's gallery. A name
// given twice keeps the builder of the set merged first.
SceneFrames registry();
void merge(SceneFrames& into, SceneFrames from);

// Names in code-point order: the "zz-" scenes come last.
std::vector<std::string> sortedNames(const SceneFrames& frames);
// Test aid for the all-scenes mode (KORVESSAN_SNAPSHOT_SHARD): "k/n" keeps
// every n-th of the sorted names from the k-th on, so that n processes draw
// a whole run between them; unset or anything else keeps every name.
std::vector<std::string> shardOf(const std::vector<std::string>& sorted, const char* shard);
// Drawn at pixel ratio 2 without the wait: the prefix at the very start only.
bool isImageScene(std::string_view name);
// "No snapshot named X. Known: a, b" (without the line feed).
std::string unknownSceneMessage(std::string_view name, const SceneFrames& frames);

// Draws one scene into a PNG file; false when it is not registered or could
// not be built, drawn, encoded or written, each told in one line on stderr.
// Needs a QGuiApplication.
bool render(const std::string& name, const std::filesystem::path& file);

// Renders or probes the scenes a command line asks for and ends the process;
// otherwise returns and start-up goes on.
void runIfRequested(const std::vector<std::string>& arguments);

}  // namespace korvessan::Snapshots
