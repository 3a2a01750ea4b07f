/*
 * Gathers what an agent would read first and joins it into one Markdown text. A new run starts
 * with the playbook and notes from the Editor folder, then the job's planned tool calls; a
 * continued run makes just a short list of calls again. Calls run one after another and share a
 * clock and a character budget with the files before them. An answer that fits becomes a section,
 * while a call that fails, comes too late or is too large is kept as a label, which the heading
 * lists for the agent to read itself.
 */
#include "editor/jobs/EditorOpening.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/Deadline.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/jobs/EditorText.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <chrono>

namespace korvessan::EditorOpening {

namespace {

// Counts graphemes, not bytes, so an "é" of two bytes costs the budget one.
int64_t characters(std::string_view text) {
  return static_cast<int64_t>(text::graphemeCount(text));
}

Read plain(const char* name) {
  return Read{name, JSONValue::object()};
}

}  // namespace

// The order matters: calls run and appear in it, and earlier answers take their share of the
// budget first. Jobs with an empty list open with their playbook and notes alone.
std::vector<Read> reads(EditorJob job, bool hasScript, bool hasStyle) {
  const Read breakdown{"korvessan_breakdown", JSONValue{{"includeScript", true}}};
  std::vector<Read> out;
  switch (job) {
    case EditorJob::assemble:
      out = {plain("korvessan_turnovers"), plain("korvessan_dailies"), plain("korvessan_timeline")};
      if (hasStyle) out.push_back(plain("korvessan_style"));
      if (hasScript) out.push_back(breakdown);
      break;
    case EditorJob::turnover:
      out = {plain("korvessan_turnovers"), plain("korvessan_timeline")};
      if (hasStyle) out.push_back(plain("korvessan_style"));
      break;
    case EditorJob::finish:
      out = {plain("korvessan_timeline")};
      break;
    case EditorJob::script:
      if (hasStyle) out.push_back(plain("korvessan_style"));
      out.push_back(plain("korvessan_script"));
      break;
    case EditorJob::breakdown:
      if (hasStyle) out.push_back(plain("korvessan_style"));
      out.push_back(breakdown);
      break;
    case EditorJob::logFootage:
    case EditorJob::style:
    case EditorJob::technique:
      break;
  }
  return out;
}

std::vector<Read> readsAgain(EditorJob job) {
  if (job == EditorJob::assemble || job == EditorJob::turnover)
    return {plain("korvessan_turnovers"), plain("korvessan_questions")};
  return {plain("korvessan_questions")};
}

std::string call(const std::string& name, const JSONValue& arguments) {
  std::string_view bare = name;
  // 10 is the length of "korvessan_", which becomes the "korvessan." of the script form.
  if (bare.starts_with("korvessan_")) bare.remove_prefix(10);
  std::string encoded;
  try {
    encoded = EditorText::repairedUTF8(json::dump(arguments));
  } catch (...) {
    // Arguments that can't be encoded affect the label alone; the call itself uses the original
    // value.
    encoded = "{}";
  }
  return "korvessan." + std::string(bare) + "(" + encoded + ")";
}

std::string body(std::string_view text) {
  if (text.starts_with("---")) {
    // The search starts at the end of the opening dashes, and `close + 4` steps over the line feed
    // and the closing dashes: "---\nname: x\n---\nCut." gives "Cut.". Without a closing line the
    // whole text is kept.
    size_t close = text.find("\n---", 3);
    if (close != std::string_view::npos) return text::trimmed(text.substr(close + 4));
  }
  return text::trimmed(text);
}

std::string text(const EditorRun& run, ProjectStore& store, const std::filesystem::path& folder, bool continuing,
                 const ToolInvokerMaker& tools, std::stop_token stop, const Limits& limits) {
  // Taken before the files are read, so their time counts towards `startWithin`.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> sections;
  std::vector<std::string> named;
  int64_t budget = limits.budget;

  std::vector<Read> planned;
  if (continuing) {
    planned = readsAgain(run.job);
  } else {
    const std::string skillPath = EditorJobs::skillPath(run.job);
    if (auto playbook = EditorText::readUTF8(folder / skillPath, folder)) {
      sections.push_back("### The `" + std::string(EditorJobs::names(run.job).skill) + "` playbook (`" + skillPath +
                         "`)\n\n" + body(*playbook));
      // The playbook goes in whatever its size and is charged with its front matter. The budget
      // can drop below zero, and then no tool answer fits.
      budget -= characters(*playbook);
    }
    if (auto notes = EditorText::readUTF8(folder / "NOTES.md", folder)) {
      int64_t count = characters(*notes);
      if (count <= limits.largest) {
        sections.push_back("### Your notes from earlier runs (`NOTES.md`)\n\n" + text::trimmed(*notes));
        budget -= count;
      }
    }
    bool hasScript = false;
    bool hasStyle = false;
    // A store that can't be read counts as having no script or style, so the calls that depend on
    // them are left out and the run goes on.
    try {
      auto script = store.prep().script();
      hasScript = script && !script->rows.empty();
    } catch (...) {
    }
    try {
      hasStyle = store.brief().style().has_value();
    } catch (...) {
    }
    planned = reads(run.job, hasScript, hasStyle);
  }

  if (!planned.empty()) {
    ToolInvoker invoke;
    try {
      // If the runtime can't be made, `invoke` stays empty and the file sections are still
      // returned.
      invoke = tools();
    } catch (...) {
    }
    if (invoke) {
      for (const Read& read : planned) {
        if (stop.stop_requested()) return "";
        const std::string label = call(read.name, read.arguments);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // The window limits when a call starts, not when it ends: one begun just before 20 seconds
        // still has its own 20.
        if (elapsed.count() >= limits.startWithin) {
          named.push_back(label);
          continue;
        }
        const ToolDefinition* definition = ToolCatalog::find(read.name);
        // A tool runs here if the catalog has it under exactly this name and marks it read-only;
        // any other is skipped without a label.
        if (!definition || definition->name != read.name || !definition->readOnly) continue;
        std::string answer;
        try {
          // The work captures `invoke` and `read` by value, so it holds its own copies instead of
          // references to this loop's variables.
          JSONValue value = Deadline::run(
              limits.perRead, [] { return KorvessanError("opening_slow", "Reading for the editor took too long."); },
              [] {}, [invoke, read](std::stop_token token) { return invoke(read.name, read.arguments, token); }, stop);
          answer = EditorText::repairedUTF8(json::dump(value));
        } catch (...) {
          named.push_back(label);
          continue;
        }
        int64_t count = characters(answer);
        // Too large for what is left doesn't end the pass. With 10,000 characters left, an answer
        // of 12,000 is named and a following one of 9,000 still goes in.
        if (count > limits.largest || count > budget) {
          named.push_back(label);
          continue;
        }
        budget -= count;
        sections.push_back("### `" + label + "` answered\n\n" + answer);
      }
    }
  }

  if (sections.empty()) return "";
  std::string head = "## Read for you\n\n";
  head += continuing ? "Korvessan read these again for you as the director answered. Don’t read them again; start "
                       "from them."
                     : "Korvessan read these for you as the job started: the playbook, your notes, and what you’d "
                       "read first. Don’t read them again; start from them, and read only what isn’t here.";
  if (!named.empty()) {
    head += std::string("\n\nToo long to put here, so read ") + (named.size() == 1 ? "it" : "them") + " yourself: ";
    for (size_t i = 0; i < named.size(); ++i) head += (i ? ", `" : "`") + named[i] + "`";
    head += ".";
  }
  // Tool names are rewritten in the heading alone; the sections keep the wording of the files and
  // answers.
  std::string out = EditorText::scriptToolNames(head) + "\n\n";
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i) out += "\n\n";
    out += sections[i];
  }
  return out + "\n";
}

// `store` must not be null, as it is dereferenced here. The size and time limits are the defaults.
std::string text(const EditorRun& run, const std::shared_ptr<ProjectStore>& store, const std::filesystem::path& folder,
                 bool continuing, std::stop_token stop) {
  return text(run, *store, folder, continuing, EditorTools::runtimeOver(store), stop);
}

}  // namespace korvessan::EditorOpening
