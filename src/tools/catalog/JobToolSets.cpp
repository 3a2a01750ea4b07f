/*
 * Decides which tools an editor job is told about and turns tool names into script calls. Three
 * shared name sets are merged with each job's own names into one table on first use, and names()
 * reads a row from it. listed() doesn't consult that table: once a job is given, it filters the
 * full catalog down to the run tool. scriptNames() works on text alone and makes the same
 * exception for korvessan_run.
 */
#include "tools/catalog/JobToolSets.hpp"

#include "core/KorvessanError.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <initializer_list>
#include <map>
#include <memory>

namespace korvessan::ToolCatalog {

namespace {

using Names = std::set<std::string, std::less<>>;

// Part of all eight rows of the table, so a name added here reaches every job.
const Names everyJob = {"korvessan_brief", "korvessan_style",         "korvessan_turnovers", "korvessan_questions",
                        "korvessan_ask",   "korvessan_editor_status", "korvessan_job",       "korvessan_cancel_job"};
// finish, style and technique leave this set out and name the looking tools they want themselves,
// so a tool added here doesn't reach them.
const Names looking = {"korvessan_dailies",    "korvessan_index",  "korvessan_shots",       "korvessan_contact_sheet",
                       "korvessan_frame",      "korvessan_watch",  "korvessan_screen_text", "korvessan_search_footage",
                       "korvessan_transcript", "korvessan_inspect"};
// script and breakdown go without this set and name korvessan_library on their own; logFootage
// takes just import, timeline and edit from it.
const Names cutting = {"korvessan_timeline",     "korvessan_edit",
                       "korvessan_edit_catalog", "korvessan_restore",
                       "korvessan_preview",      "korvessan_measure_audio",
                       "korvessan_library",      "korvessan_import",
                       "korvessan_graphic",      "korvessan_graphic_examples",
                       "korvessan_techniques",   "korvessan_technique",
                       "korvessan_copy"};

// own is taken by value and grows into the result, so the shared sets stay unchanged. A set
// ignores a name it already holds, so overlap does no harm. The script job ends with 8 + 3 = 11
// names.
Names joined(std::initializer_list<const Names*> shared, Names own) {
  for (const Names* set : shared) own.insert(set->begin(), set->end());
  return own;
}

// Filled on the first call from the constants above, which are themselves set up at program start.
// A first call from another file's static initializer could come too early and keep incomplete
// rows for good.
const std::map<EditorJob, Names>& sets() {
  static const std::map<EditorJob, Names> table = {
      {EditorJob::logFootage,
       joined({&everyJob, &looking}, {"korvessan_log_dailies", "korvessan_transcribe", "korvessan_sync_takes",
                                      "korvessan_import", "korvessan_timeline", "korvessan_edit"})},
      {EditorJob::assemble, joined({&everyJob, &looking, &cutting},
                                   {"korvessan_breakdown", "korvessan_script", "korvessan_turnover_update",
                                    "korvessan_turnover_complete", "korvessan_cut_points", "korvessan_check"})},
      {EditorJob::turnover,
       joined(
           {&everyJob, &looking, &cutting},
           {"korvessan_turnover_update", "korvessan_turnover_complete", "korvessan_finishing", "korvessan_looks",
            "korvessan_make_look", "korvessan_make", "korvessan_estimate", "korvessan_services", "korvessan_sync_takes",
            "korvessan_transcribe", "korvessan_study_frames", "korvessan_cuts", "korvessan_feedback_reply",
            "korvessan_breakdown", "korvessan_script", "korvessan_cut_points", "korvessan_check"})},
      {EditorJob::finish,
       joined({&everyJob, &cutting},
              {"korvessan_frame", "korvessan_watch", "korvessan_transcript", "korvessan_inspect",
               "korvessan_contact_sheet", "korvessan_finishing", "korvessan_looks", "korvessan_make_look",
               "korvessan_turnover_update", "korvessan_turnover_complete", "korvessan_export", "korvessan_check"})},
      {EditorJob::style, joined({&everyJob, &cutting},
                                {"korvessan_styles", "korvessan_save_style", "korvessan_study_frames",
                                 "korvessan_looks", "korvessan_make_look", "korvessan_transcript", "korvessan_frame",
                                 "korvessan_watch", "korvessan_contact_sheet", "korvessan_inspect"})},
      {EditorJob::technique,
       joined({&everyJob, &cutting}, {"korvessan_save_technique", "korvessan_study_frames", "korvessan_frame",
                                      "korvessan_watch", "korvessan_contact_sheet", "korvessan_shots",
                                      "korvessan_search_footage", "korvessan_transcript", "korvessan_inspect"})},
      {EditorJob::script, joined({&everyJob}, {"korvessan_script", "korvessan_script_update", "korvessan_library"})},
      {EditorJob::breakdown,
       joined({&everyJob}, {"korvessan_breakdown", "korvessan_breakdown_update", "korvessan_script",
                            "korvessan_estimate", "korvessan_services", "korvessan_library"})},
  };
  return table;
}

}  // namespace

// at() throws std::out_of_range for a job without a row, so a new EditorJob value needs one in the
// table.
const std::set<std::string, std::less<>>& names(EditorJob job) {
  return sets().at(job);
}

// Only the presence of a job counts, not which one: finish and script get the same list.
std::vector<ToolDefinition> listed(std::optional<EditorJob> job) {
  const auto& all = definitions();
  if (!job) return all;
  std::vector<ToolDefinition> script;
  for (const auto& definition : all)
    if (definition.name == runName) script.push_back(definition);
  return script;
}

// If ICU fails while matching or replacing, the text comes back unchanged; a pattern that doesn't
// compile throws instead.
std::string scriptNames(std::string_view text) {
  // Compiled once; each call makes its own matcher, so threads never share one.
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    // A throw leaves the static unset, so the next call tries to compile again.
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // Only whole names match: korvessan_log_dailies becomes korvessan.log_dailies, while
    // korvessan_take2 stays because a digit follows the letters. The lookahead spares run only as
    // a complete word, so korvessan_run_all would still be rewritten.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"(\bkorvessan_(?!run\b)([a-z][a-z_]*[a-z])\b)"), 0, where, status));
    if (U_FAILURE(status)) throw KorvessanError("operation_failed", "The tool-name pattern doesn’t compile.");
    return compiled;
  }();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The matcher refers to input instead of copying it, so input is declared first and outlives it.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8("korvessan.$1"), status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace korvessan::ToolCatalog
