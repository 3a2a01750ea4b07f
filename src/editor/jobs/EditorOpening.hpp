#pragma once

// What the application reads for the agent as a run starts (or continues
// after the director answered): the job's playbook, the editor's NOTES.md and
// the job's first read-only tool answers, as one Markdown text the runner
// puts in front of the prompt. Reads are bounded in time and size; a read
// that fails or doesn't fit is named for the agent to make itself. Nothing
// here fails the run.

#include "core/json/Json.hpp"
#include "core/store/EditorRun.hpp"
#include "editor/jobs/EditorTools.hpp"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::EditorOpening {

struct Read {
  std::string name;
  JSONValue arguments;
  bool operator==(const Read&) const = default;
};

// Counted in user-perceived characters; times in seconds.
struct Limits {
  double startWithin = 20;  // no read starts after this long
  double perRead = 20;      // each read's own limit
  int64_t budget = 80000;   // playbook, notes and answers together
  int64_t largest = 32000;  // the largest notes file and the largest answer
};

std::vector<Read> reads(EditorJob job, bool hasScript, bool hasStyle);
std::vector<Read> readsAgain(EditorJob job);
// "korvessan.timeline({})": the label a read is named by.
std::string call(const std::string& name, const JSONValue& arguments);
// A playbook without its front matter, trimmed.
std::string body(std::string_view text);

// The opening text for the run's job; "" when nothing was read or `stop` was
// asked. `tools` makes the pass's own runtime.
std::string text(const EditorRun& run, ProjectStore& store, const std::filesystem::path& folder, bool continuing,
                 const ToolInvokerMaker& tools, std::stop_token stop = {}, const Limits& limits = {});
// The same through a runtime of its own over the film's store.
std::string text(const EditorRun& run, const std::shared_ptr<ProjectStore>& store, const std::filesystem::path& folder,
                 bool continuing, std::stop_token stop = {});

}  // namespace korvessan::EditorOpening
