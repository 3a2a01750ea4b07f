#pragma once

// The one list of every tool the program serves, and the check of a call's
// arguments against its tool's schema. Everything here is built once per
// process, on first use, and never changes afterwards.

#include "core/json/Json.hpp"
#include "tools/catalog/ToolDefinition.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::ToolCatalog {

// The amended catalog: core tools, directing tools, then the tool families
// in the runtime's order. A lookup by name takes the first match.
const std::vector<ToolDefinition>& definitions();
const ToolDefinition* find(std::string_view name);

const std::vector<ToolDefinition>& rawDefinitions();  // the core tools
// The core tools by domain, in the order the core list holds them; the
// router's own three are the film router's, not a family's.
const std::vector<ToolDefinition>& routerDefinitions();
const std::vector<ToolDefinition>& filmDefinitions();
const std::vector<ToolDefinition>& editDefinitions();
const std::vector<ToolDefinition>& notesDefinitions();
const std::vector<ToolDefinition>& cutsDefinitions();
const std::vector<ToolDefinition>& transcriptsDefinitions();
const std::vector<ToolDefinition>& mediaDefinitions();
const std::vector<ToolDefinition>& jobsDefinitions();
const std::vector<ToolDefinition>& directingDefinitions();  // the directing tools
std::vector<ToolDefinition> phase2Definitions();            // the families, joined

// Adds what every tool shares (projectPath) and the members that belong to
// single tools (korvessan_edit's batch fields, korvessan_import_transcript's
// transcript, korvessan_add_comment's region).
ToolDefinition amended(ToolDefinition definition);

// A tool family's definition list, in the order the runtime offers calls to
// the families. A family joins the catalog by naming its list in the table
// in ToolFamilies.cpp.
struct Family {
  std::string_view name;
  size_t toolCount;
  const std::vector<ToolDefinition>& (*definitions)();
};
std::span<const Family> families();

// Each family defines its own list next to its handler.
const std::vector<ToolDefinition>& indexDefinitions();
const std::vector<ToolDefinition>& syncDefinitions();
const std::vector<ToolDefinition>& timelineDefinitions();
const std::vector<ToolDefinition>& looksDefinitions();
const std::vector<ToolDefinition>& graphicsDefinitions();
const std::vector<ToolDefinition>& madeDefinitions();
// The fifteen arguments of one make, built fresh on each use.
JSONValue makeProperties();
const std::vector<ToolDefinition>& styleDefinitions();
const std::vector<ToolDefinition>& techniqueDefinitions();
const std::vector<ToolDefinition>& libraryDefinitions();
const std::vector<ToolDefinition>& prepDefinitions();
const std::vector<ToolDefinition>& checkDefinitions();
const std::vector<ToolDefinition>& cutPointDefinitions();
const std::vector<ToolDefinition>& copyDefinitions();
const std::vector<ToolDefinition>& scriptDefinitions();

// Checks a call before anything runs: an unknown name throws "unknown_tool";
// arguments that do not fit throw one "invalid_arguments" naming every
// problem by its path.
void validate(const JSONValue& arguments, std::string_view name);

// Checks one value against one schema, appending "<path>: <message>" lines.
// Never throws; a schema of an unexpected shape checks less, never more.
void check(const JSONValue& value, const JSONValue& schema, const std::string& path, std::vector<std::string>& errors);

// How a value or a schema is named in those lines: "a list", "the text “…”",
// "{timescale, value}".
std::string kindName(const JSONValue& value);
std::string describe(const JSONValue& schema);

// A bound as the lines write it: no trailing zeros, "," grouping, the same
// in every locale.
std::string formatNumber(double value);

}  // namespace korvessan::ToolCatalog
