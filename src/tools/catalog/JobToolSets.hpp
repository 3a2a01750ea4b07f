#pragma once

// The tools each editor job is given, and what an agent reads of the catalog
// when it works through scripts: the tools a server lists, tool names written
// as script calls, a typed reference of a job's tools and the answers of
// `korvessan.help(...)` inside a script.

#include "core/json/Json.hpp"
#include "core/store/EditorRun.hpp"
#include "tools/catalog/ToolDefinition.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::ToolCatalog {

// The one tool an agent calls directly during a job.
inline constexpr std::string_view runName = "korvessan_run";

// The tools a job's instructions describe in full. They restrict no script
// call: everything else is listed briefly by help.
const std::set<std::string, std::less<>>& names(EditorJob job);

// What a server started for `job` lists: every definition without a job,
// only korvessan_run with one.
std::vector<ToolDefinition> listed(std::optional<EditorJob> job);

// Every tool name in the text written as a script call ("korvessan_watch"
// reads "korvessan.watch"); korvessan_run stays as it is.
std::string scriptNames(std::string_view text);

// The shape of the answer of the tools whose answer a script most often
// reads, by tool name.
const std::map<std::string, std::string, std::less<>>& returns();

// A JSON Schema written as a TypeScript-like type; `depth` is the nesting of
// objects around it (0 at the top). Never fails: what no rule knows is any.
std::string typeScript(const JSONValue& schema, int depth = 0);

// The tool as a script call with its argument type. With `film` the
// projectPath argument is left out: a job's scripts work on the run's film.
std::string call(const ToolDefinition& definition, bool film);

// The job's tools as typed script functions, their descriptions and answer
// shapes, in catalog order, for the job's instructions.
std::string reference(EditorJob job);

// The answer of korvessan.help(arguments) in a script of `job` (none: a
// script outside a job): the full entries of the named tools, or a short
// listing of the others. An unknown name throws "unknown_tool".
JSONValue help(const JSONValue& arguments, std::optional<EditorJob> job);

// A description's first sentence, held to 200 characters, as help lists it.
std::string summary(std::string_view description);

}  // namespace korvessan::ToolCatalog
