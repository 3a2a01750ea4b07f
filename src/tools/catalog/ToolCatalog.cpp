/*
 * Joins the core, directing and family tool lists into one vector, passes each definition through
 * amended, and looks tools up in the result. The vector is finished inside a static initializer
 * and is constant from then on, so the pointers find returns stay good while the process runs.
 */
#include "tools/catalog/ToolCatalog.hpp"

#include "tools/catalog/SchemaBlocks.hpp"

namespace korvessan::ToolCatalog {

namespace {
bool listsFilms(std::string_view name) {
  return name == "korvessan_projects" || name == "korvessan_create_project" || name == "korvessan_open_project";
}
}  // namespace

ToolDefinition amended(ToolDefinition definition) {
  JSONValue& schema = definition.inputSchema;
  // A definition whose schema is empty, or has no properties object, comes back unchanged, without
  // even projectPath.
  if (!schema.is_object() || schema.empty()) return definition;
  auto found = schema.find("properties");
  if (found == schema.end() || !found->is_object()) return definition;
  // This reference points into the definition being returned, so the assignments below change its
  // schema directly.
  JSONValue& properties = *found;

  if (definition.name == "korvessan_edit") {
    // A batch field replaces a property of the same name already in the schema.
    for (const auto& [name, field] : batchFields()) properties[name] = field;
    JSONValue batch = object();
    batch["description"] =
        "Older: the same fields inside batch, as {batch: {baseEditRevision, operations, …}}. "
        "Send them at the top level.";
    properties["batch"] = std::move(batch);
  } else if (definition.name == "korvessan_import_transcript") {
    properties["transcript"] = transcript();
  } else if (definition.name == "korvessan_add_comment") {
    properties["region"] = record({{"x", number()}, {"y", number()}, {"width", number()}, {"height", number()}},
                                  {"x", "y", "width", "height"});
  }
  // Never required here: the film router decides when a call must name its film.
  if (!listsFilms(definition.name)) {
    JSONValue projectPath = string();
    projectPath["description"] =
        "Absolute .korvessan project path; required unless server was launched with --project.";
    properties["projectPath"] = std::move(projectPath);
  }
  return definition;
}

const std::vector<ToolDefinition>& definitions() {
  static const std::vector<ToolDefinition> catalog = [] {
    std::vector<ToolDefinition> all = rawDefinitions();
    const auto& directing = directingDefinitions();
    all.insert(all.end(), directing.begin(), directing.end());
    auto families = phase2Definitions();
    // The family list is a local copy and can be moved from; the directing list above is shared
    // and has to be copied.
    all.insert(all.end(), std::make_move_iterator(families.begin()), std::make_move_iterator(families.end()));
    for (auto& definition : all) definition = amended(std::move(definition));
    return all;
  }();
  return catalog;
}

const ToolDefinition* find(std::string_view name) {
  for (const auto& definition : definitions())
    if (definition.name == name) return &definition;
  return nullptr;
}

}  // namespace korvessan::ToolCatalog
