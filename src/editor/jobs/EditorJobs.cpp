/*
 * Turns an editor job into the texts and paths a run needs. A job's row in the name table gives
 * its template, skill folder and phrase, and the template text is loaded from the resources and
 * passed through `fill`, which strips note lines, puts values in and rewrites tool names.
 * Continuations and the system prompt take the same route, the prompt then gaining the job's tool
 * reference. A separate search finds the companion executable from a list of places in order of
 * preference.
 */
#include "editor/jobs/EditorJobs.hpp"

#include "core/support/DeveloperTools.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/EditorResources.hpp"
#include "editor/jobs/EditorText.hpp"
#include "tools/catalog/JobToolSets.hpp"

#include <unistd.h>
#include <memory>
#include <system_error>
#include <vector>

namespace korvessan::EditorJobs {

namespace {

constexpr std::string_view markerLine = "<!-- korvessan-job";

}  // namespace

// The enum's numeric value is the row index and nothing checks its range, so the rows must stay in
// EditorJob's order and a new job needs its row at the same position.
const JobNames& names(EditorJob job) {
  static const JobNames table[] = {
      {"log-footage", "start-project", "logging the footage"},
      {"assemble", "assemble", "the assembly"},
      {"turnover", "take-turnover", "the turnover"},
      {"finish", "finish", "finishing"},
      {"style", "make-style", "the style"},
      {"technique", "learn-technique", "the technique"},
      {"script", "write-av-script", "the A/V script"},
      {"breakdown", "break-down", "the breakdown"},
  };
  return table[static_cast<size_t>(job)];
}

std::optional<std::string> templateText(std::string_view name) {
  auto resources = EditorResources::folder();
  if (!resources) return std::nullopt;
  std::string file = std::string(name) + ".md";
  for (const std::filesystem::path& candidate : {*resources / "Editor" / "jobs" / file, *resources / file}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    auto text = EditorText::readUTF8(candidate, *resources);
    if (text) return text;
    // The first candidate that exists decides: when it can't be read as UTF-8 the answer is none,
    // and the copy at the top of the resources isn't tried.
    return std::nullopt;
  }
  return std::nullopt;
}

std::string fill(std::string_view text, const Values& values) {
  // The template's own notes go first, so no value can lose a line to them.
  std::string kept;
  kept.reserve(text.size());
  size_t start = 0;
  bool first = true;
  // `<=` lets a text that ends in a line feed yield one last empty line, so "a\n" comes through
  // this loop unchanged.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.starts_with(markerLine)) {
      // Testing `first` and not whether `kept` is empty saves the line feed after a blank opening
      // line.
      if (!first) kept += '\n';
      kept += line;
      first = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  // One pass over the template: a value goes in whole and is never scanned,
  // so a note that quotes "{{brief}}" stays as the director wrote it.
  std::string filled;
  filled.reserve(kept.size());
  size_t at = 0;
  while (at < kept.size()) {
    size_t open = kept.find("{{", at);
    if (open == std::string::npos) {
      filled.append(kept, at, std::string::npos);
      break;
    }
    filled.append(kept, at, open - at);
    size_t close = kept.find("}}", open + 2);
    if (close != std::string::npos) {
      auto found = values.find(std::string_view(kept).substr(open + 2, close - open - 2));
      if (found != values.end()) {
        filled += found->second;
        at = close + 2;
        continue;
      }
    }
    // An unknown key or an unclosed "{{" stays in the text: one brace is copied and the search
    // resumes a character later. So "{{{brief}}" first looks up "{brief", fails, then finds
    // "brief" and gives "{" followed by its value.
    filled += kept[open];
    at = open + 1;
  }

  // Trimming and renaming come after the values went in, so a tool name inside a value takes its
  // script form too.
  return scriptToolNames(text::trimmed(filled)) + "\n";
}

std::string scriptToolNames(std::string_view text) {
  return EditorText::scriptToolNames(text);
}

std::string skillPath(EditorJob job) {
  return ".claude/skills/" + std::string(names(job).skill) + "/SKILL.md";
}

std::string continuation(std::string_view answer, EditorJob job) {
  // Without a "continue" template the prompt is just the answer.
  std::string text = templateText("continue").value_or("{{answer}}");
  return fill(text, Values{{"answer", std::string(answer)},
                           {"skill", std::string(names(job).skill)},
                           {"skillPath", skillPath(job)},
                           {"job", std::string(names(job).phrase)}});
}

std::string role(EditorJob job, std::string_view program) {
  // With no values, `fill` still drops the note lines and rewrites tool names. The sections added
  // below don't pass through it.
  std::string text = fill(templateText("editor-role").value_or(""), {});
  // Only where the system's developer tools are placeholders (never on Linux).
  if (program == "codex" && !DeveloperTools::installed())
    text +=
        "\n- This computer doesn’t have the developer tools, so `python3`, `pip3`, `git`, `make`, `clang` and "
        "`swift` aren’t real commands here: running one opens an installer on the director’s screen and does "
        "nothing. Don’t run them. Use Korvessan’s tools, and the commands the system has (the shell’s own).";
  text += "\n\n## Korvessan’s tools for this job\n\nEach is a function in a `korvessan_run` script.\n\n";
  text += ToolCatalog::reference(job);
  return text;
}

std::optional<std::filesystem::path> helperPath() {
  return helperPath(EditorResources::executableFolder(), KorvessanPaths::home());
}

std::optional<std::filesystem::path> helperPath(const std::optional<std::filesystem::path>& executableFolder,
                                                const std::filesystem::path& home) {
  std::vector<std::filesystem::path> candidates;
  if (executableFolder) {
    // Normalising works on the path's text alone: /opt/app/bin gives
    // /opt/app/libexec/korvessan/korvessan.
    candidates.push_back((*executableFolder / ".." / "libexec" / "korvessan" / "korvessan").lexically_normal());
    candidates.push_back(*executableFolder / "korvessan");
  }
  candidates.push_back(home / ".local" / "bin" / "korvessan");
  for (const auto& path : candidates) {
    std::error_code ec;
    // A file that exists but can't be executed by this user is passed over, and the search goes on
    // to the next place.
    if (std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

}  // namespace korvessan::EditorJobs
