#include "tools/catalog/JobToolSets.hpp"

#include <initializer_list>
#include <map>

namespace korvessan::ToolCatalog {

namespace {

using Names = std::set<std::string, std::less<>>;

const Names everyJob = {"korvessan_brief",     "korvessan_style", "korvessan_turnovers",  "korvessan_questions",
                        "korvessan_ask",       "korvessan_editor_status", "korvessan_job", "korvessan_cancel_job"};
const Names looking = {"korvessan_dailies", "korvessan_index",       "korvessan_shots",         "korvessan_contact_sheet",
                       "korvessan_frame",   "korvessan_watch",       "korvessan_screen_text",   "korvessan_search_footage",
                       "korvessan_transcript", "korvessan_inspect"};
const Names cutting = {"korvessan_timeline", "korvessan_edit",     "korvessan_edit_catalog", "korvessan_restore",
                       "korvessan_preview",  "korvessan_measure_audio", "korvessan_library",  "korvessan_import",
                       "korvessan_graphic",  "korvessan_graphic_examples", "korvessan_techniques",
                       "korvessan_technique", "korvessan_copy"};

Names joined(std::initializer_list<const Names*> shared, Names own) {
  for (const Names* set : shared) own.insert(set->begin(), set->end());
  return own;
}

const std::map<EditorJob, Names>& sets() {
  static const std::map<EditorJob, Names> table = {
      {EditorJob::logFootage,
       joined({&everyJob, &looking}, {"korvessan_log_dailies", "korvessan_transcribe", "korvessan_sync_takes",
                                      "korvessan_import", "korvessan_timeline", "korvessan_edit"})},
      {EditorJob::assemble,
       joined({&everyJob, &looking, &cutting},
              {"korvessan_breakdown", "korvessan_script", "korvessan_turnover_update", "korvessan_turnover_complete",
               "korvessan_cut_points", "korvessan_check"})},
      {EditorJob::turnover,
       joined({&everyJob, &looking, &cutting},
              {"korvessan_turnover_update", "korvessan_turnover_complete", "korvessan_finishing", "korvessan_looks",
               "korvessan_make_look", "korvessan_make", "korvessan_estimate", "korvessan_services",
               "korvessan_sync_takes", "korvessan_transcribe", "korvessan_study_frames", "korvessan_cuts",
               "korvessan_feedback_reply", "korvessan_breakdown", "korvessan_script", "korvessan_cut_points",
               "korvessan_check"})},
      {EditorJob::finish,
       joined({&everyJob, &cutting},
              {"korvessan_frame", "korvessan_watch", "korvessan_transcript", "korvessan_inspect",
               "korvessan_contact_sheet", "korvessan_finishing", "korvessan_looks", "korvessan_make_look",
               "korvessan_turnover_update", "korvessan_turnover_complete", "korvessan_export", "korvessan_check"})},
      {EditorJob::style,
       joined({&everyJob, &cutting},
              {"korvessan_styles", "korvessan_save_style", "korvessan_study_frames", "korvessan_looks",
               "korvessan_make_look", "korvessan_transcript", "korvessan_frame", "korvessan_watch",
               "korvessan_contact_sheet", "korvessan_inspect"})},
      {EditorJob::technique,
       joined({&everyJob, &cutting},
              {"korvessan_save_technique", "korvessan_study_frames", "korvessan_frame", "korvessan_watch",
               "korvessan_contact_sheet", "korvessan_shots", "korvessan_search_footage", "korvessan_transcript",
               "korvessan_inspect"})},
      {EditorJob::script, joined({&everyJob}, {"korvessan_script", "korvessan_script_update", "korvessan_library"})},
      {EditorJob::breakdown,
       joined({&everyJob}, {"korvessan_breakdown", "korvessan_breakdown_update", "korvessan_script",
                            "korvessan_estimate", "korvessan_services", "korvessan_library"})},
  };
  return table;
}

}  // namespace

const std::set<std::string, std::less<>>& names(EditorJob job) { return sets().at(job); }

}  // namespace korvessan::ToolCatalog
