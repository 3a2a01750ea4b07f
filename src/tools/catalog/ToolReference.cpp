/*
 * Renders the catalog's JSON Schemas as TypeScript-like call signatures and serves them as text.
 * typeScript and objectForm call each other to walk a schema, with depth carrying the indentation,
 * and call wraps the result in the tool's script name. reference writes out a job's own tools in
 * full, while help lists the other tools or explains the ones it is asked about. Both add the
 * answer's shape from the returns table, which is looked up by full tool name, before any
 * rewriting by scriptNames.
 */
#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan::ToolCatalog {

namespace {

constexpr std::string_view prefix = "korvessan_";

// Used on keys that may be absent and on values that may not be objects, so callers test the kind
// of what comes back instead of looking for the key first.
const JSONValue& at(const JSONValue& schema, std::string_view key) {
  return json::member(schema, key);
}

// An enum member as a type: numbers as written, strings quoted as they stand.
std::string literal(const JSONValue& value) {
  if (value.is_number_integer()) {
    // Unsigned values are read as such because one above 9223372036854775807 does not fit int64_t.
    if (value.is_number_unsigned()) return fmt::format("{}", value.get<uint64_t>());
    return fmt::format("{}", value.get<int64_t>());
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    // A whole double prints as an integer, so 3.0 becomes 3. The range test has to come before the
    // cast, which is undefined for a value int64_t cannot hold; the upper bound is exclusive
    // because 2^63 is itself one too many.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0)
      return fmt::format("{}", static_cast<int64_t>(number));
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays 0.1.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (error != std::errc()) return "any";
    return std::string(buffer, end);
  }
  if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
  return "any";
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  return fmt::format("{}", fmt::join(parts, between));
}

// Lists required members first, then optional ones marked with "?", each group by name. The
// schema's own order is not kept: time() requires value before timescale but prints as {timescale:
// integer, value: integer}.
std::string objectForm(const JSONValue& schema, int depth) {
  std::set<std::string> required;
  if (const JSONValue& list = at(schema, "required"); list.is_array())
    for (const auto& name : list)
      if (name.is_string()) required.insert(name.get<std::string>());
  std::vector<std::pair<std::string, const JSONValue*>> ordered;
  // The name is copied but the property is only pointed at, which holds because the schema
  // outlives this call.
  for (const auto& [name, property] : at(schema, "properties").items()) ordered.emplace_back(name, &property);
  std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
    bool ra = required.count(a.first) > 0, rb = required.count(b.first) > 0;
    if (ra != rb) return ra;
    return a.first < b.first;
  });
  std::vector<std::string> entries;
  std::vector<std::optional<std::string>> notes;
  bool anyNote = false;
  for (const auto& [name, property] : ordered) {
    entries.push_back(name + (required.count(name) ? "" : "?") + ": " + typeScript(*property, depth + 1));
    const JSONValue& description = at(*property, "description");
    if (description.is_string()) {
      std::string note = description.get<std::string>();
      // The note ends up behind "//" on the member's line, so a line break inside it would spill
      // the rest into the type.
      std::replace(note.begin(), note.end(), '\n', ' ');
      notes.emplace_back(std::move(note));
      anyNote = true;
    } else {
      // An empty slot keeps notes and entries in step, since the loop below reads both by the same
      // index.
      notes.emplace_back();
    }
  }
  std::string shortForm = "{" + joined(entries, ", ") + "}";
  // One described member is enough to force the long form, however short the text. Only direct
  // members count here; a description further down already shows in that member's own text. The
  // limit is counted in graphemes, not bytes.
  if (!anyNote && text::graphemeCount(shortForm) <= 110) return shortForm;
  std::string longForm = "{\n";
  // At depth 0 members are indented by 2 spaces and the closing brace by none; at depth 1 it is 4
  // and 2, which lines a nested object up under its parent's member.
  std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
  for (size_t i = 0; i < entries.size(); ++i) {
    longForm += indent + entries[i] + ",";
    if (notes[i]) longForm += "  // " + *notes[i];
    longForm += "\n";
  }
  longForm += std::string(static_cast<size_t>(2 * depth), ' ') + "}";
  return longForm;
}

std::string withoutPrefix(const std::string& name) {
  return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

}  // namespace

// Describes what a tool's call answers. The texts are written by hand and nothing here compares
// them with the handlers, so a changed answer needs its entry changed too. A tool without an entry
// is simply shown without a returns part. Inside an entry, a closing parenthesis followed by a
// double quote would end the raw string early.
const std::map<std::string, std::string, std::less<>>& returns() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"korvessan_timeline",
       R"({cut, editRevision, sequenceID, outline, locks: {pictureLocked, scenes: []}, effects?: {clipID, effectID, name}[], otio?}. outline is text: a first line for the cut, then a row per clip: `V2  00:04:03–00:06:21  clip-…  1B 1B-1  src 00:02:00–00:04:18  filter.soften(0.7)` (track, cut timecodes as minutes:seconds:frames, clip id, take, source times, effects). effects has every effect’s id, for setEffect and removeEffect.)"},
      {"korvessan_transcript",
       R"({editRevision, words: {id, text, start, end}[], total, nextOffset} with start and end in cut seconds; nextOffset is null on the last page. With assetID: {assetID, audioTrackID, provider, words: {id, text, start, end}[] (source seconds), text, total, nextOffset}.)"},
      {"korvessan_turnovers",
       R"({brief, preferences, locks, turnovers: {turnover: {id, number, kind, state, latitude, noteIDs, baseCutID, baseRevision, readBack: [], readBackApproved, waitForOK, adjustments: {[noteID]: string}, progress: {[noteID]: string}}, notes: {id, number, kind, text, time?, range?, status, answers: [], replies: [], transcriptContext: {excerpt, wordCount}}[], questions: [], mayStartCutting, latitudeMeaning}[]}. A note’s time and range are {value, timescale}: seconds are value / timescale.)"},
      {"korvessan_edit",
       R"({committed, editRevision, baseEditRevision, oldLength, newLength, delta (seconds), operations: {index, op, summary, delta, deltaText, changes: []}[], warnings: string[], summary, mix? (with measure: true)}. With validateOnly: true nothing changes and committed is false: the same answer, to check a batch first. A batch that fails throws, with the failing operation’s index, and changes nothing.)"},
      {"korvessan_watch", R"({range, start, end, revision, watched, words (what’s said), cells: {cell, time, timecode, afterCut}[], cuts: {time, timecode}[], sounds: {kind, start, end}[], imagePaths: [the filmstrip]}. With changed: true: {passages: [each of those, without imagePaths], more?, imagePaths: [every passage’s filmstrip, in order]}. In a script every filmstrip comes back with the answer, shown or not: look at them.)"},
      {"korvessan_check",
       R"({editRevision, ready, cuts?: {at, kind, clipIDs, says, fix}[], cutsCompared?, framing?: [], loudness?: {integratedLUFS, truePeakDBTP, target, ceiling, ready, says, fix}}, each part only for the checks asked.)"},
      {"korvessan_cut_points",
       R"({points: {t (cut seconds, or source seconds with assetID), kind, strength, from, to, clipID? (when more than one clip was asked)}[], says, clipID? and take? (when one clip was asked), more?}.)"},
      {"korvessan_measure_audio",
       R"(The cut: {editRevision, integratedLUFS, samplePeakDBFS, truePeakDBTP, target: {lufs, ready, says, mixGainDB, next}, profile: {every, shortTermLUFS: number[], loudest: {start, end, shortTermLUFS}[], peaks: {start, end, truePeakDBTP}[], overCeiling: []}}. With ranges: {editRevision, ranges: {start, end, integratedLUFS, samplePeakDBFS, truePeakDBTP, loudest}[]}. With levels: {start, every, count, peakDBFS: number[], rmsDBFS: number[]}. With assetID: {assetID, audioTrackID, samplePeakDBFS, rmsDBFS, waveformPeaks}.)"},
      {"korvessan_frame",
       R"(With times: {editRevision, frames: {path, width, height, requestedTime, actualTime}[], imagePaths: string[]}. With time: {path, width, height, editRevision, requestedTime, actualTime, imagePaths: [path]}. requestedTime and actualTime are {value, timescale}: seconds are value / timescale. `show` an imagePath to look at it.)"},
      {"korvessan_brief",
       R"({brief: {logline, feeling, audience, lengthMin, lengthMax, shape, style, mustKeep: [], references: []}, latitude, preferences, pictureLocked, lockedScenes: [], style}.)"},
      {"korvessan_dailies",
       R"({assets: {id, name, durationSeconds, hasAudio, index}[], dailies: {scenes: {id, number, title, locked, setups: []}[], takes: {[assetID]: {assetID, sceneID, setupCode, code, circled, caption, suggestion?, flags: [], unusable}}, syncGroups: {id, soundAssetID, takes: []}[]}}.)"},
      {"korvessan_questions", R"({questions: {id, text, choices: [], answer?, turnoverID?}[]}.)"},
      {"korvessan_cuts", R"({id, name, editRevision, sequenceID, createdAt}[], newest first.)"},
      {"korvessan_shots",
       R"({shots: {id, assetID, number, start, end (source seconds), size, movement, description, people: [], setting, flags: [], keyframes: []}[], takes: {assetID, take, index}[], total, nextOffset}.)"},
      {"korvessan_edit_catalog",
       R"({operations: {op, group, does, arguments: []}[], effects: [], transitions: [], customEffects: [], customTransitions: [], conventions: {editPoint, keys, notes, times, tracks}, errors: {code, when}[], latitude, pictureLocked}.)"},
      {"korvessan_job",
       R"({id, kind, status (running, completed, failed, cancelled or interrupted), phase, progress, result?, error?}.)"},
  };
  return table;
}

// The first form that matches wins: anyOf, then enum, then type, then the object forms, and "any"
// when nothing fits. moment() gives "number | {timescale: integer, value: integer}"; its own
// description is not printed here, because objectForm writes it beside the member that holds it.
std::string typeScript(const JSONValue& schema, int depth) {
  if (const JSONValue& anyOf = at(schema, "anyOf"); anyOf.is_array()) {
    std::vector<std::string> parts;
    for (const auto& member : anyOf) parts.push_back(typeScript(member, depth));
    return joined(parts, " | ");
  }
  // An empty enum is passed over, so the type below decides and strings({}) prints as string.
  if (const JSONValue& values = at(schema, "enum"); values.is_array() && !values.empty()) {
    std::vector<std::string> parts;
    for (const auto& value : values) parts.push_back(literal(value));
    return joined(parts, " | ");
  }
  const JSONValue& type = at(schema, "type");
  if (type.is_array()) {
    std::vector<std::string> parts;
    // Each name is rendered as a schema holding nothing but that type, so in such a list "array"
    // prints as any[] and "object" as object, whatever items or properties stand beside it.
    for (const auto& member : type)
      if (member.is_string()) parts.push_back(typeScript(JSONValue{{"type", member}}, depth));
    if (!parts.empty()) return joined(parts, " | ");
  }
  if (type.is_string()) {
    const std::string word = type.get<std::string>();
    if (word == "string" || word == "number" || word == "integer" || word == "boolean") return word;
    if (word == "array") {
      const JSONValue& items = at(schema, "items");
      std::string item = schema.is_object() && schema.contains("items") ? typeScript(items, depth) : "any";
      // Without parentheses the [] would belong to the last alternative only: the checks of
      // korvessan_check print as ("sound" | "framing" | "cuts")[]. The search also finds a union
      // inside an object's member, where the extra parentheses do not change the meaning.
      if (item.find(" | ") != std::string::npos) item = "(" + item + ")";
      return item + "[]";
    }
  }
  const JSONValue& properties = at(schema, "properties");
  if (properties.is_object() && !properties.empty()) return objectForm(schema, depth);
  // Only a schema counts here; the plain false that record writes falls through to the next line.
  if (const JSONValue& additional = at(schema, "additionalProperties"); additional.is_object())
    return "{[key: string]: " + typeScript(additional, depth) + "}";
  // record({}, {}) has a properties object without members and prints {}, while object() has no
  // properties at all and prints object.
  if (properties.is_object()) return "{}";
  if (type.is_string() && type.get<std::string>() == "object") return "object";
  return "any";
}

// With film set, projectPath is left out of the signature. It is erased from a copy, so the
// catalog's schema keeps it.
std::string call(const ToolDefinition& definition, bool film) {
  JSONValue schema = definition.inputSchema;
  if (film && schema.is_object())
    if (auto found = schema.find("properties"); found != schema.end() && found->is_object())
      found->erase("projectPath");
  return "korvessan." + withoutPrefix(definition.name) + "(" + typeScript(schema, 0) + ")";
}

std::string reference(EditorJob job) {
  const auto& set = names(job);
  std::vector<std::string> entries;
  for (const auto& definition : definitions()) {
    if (definition.name == runName || !set.count(definition.name)) continue;
    std::string entry = "### " + call(definition, true) + "\n" + definition.description;
    if (auto found = returns().find(definition.name); found != returns().end()) entry += "\nReturns " + found->second;
    // The rewrite runs over the finished entry, so tool names inside the description and the
    // returns text are converted along with the signature.
    entries.push_back(scriptNames(entry));
  }
  return joined(entries, "\n\n");
}

std::string summary(std::string_view description) {
  std::string text(description);
  if (size_t stop = description.find(". "); stop != std::string_view::npos)
    text = std::string(description.substr(0, stop)) + ".";
  // The local variable does not hide the text namespace, because a name before "::" is looked up
  // among namespaces and types only.
  if (text::graphemeCount(text) <= 200) return text;
  return text::graphemePrefix(text, 199) + "…";
}

// Accepts a list of names, a single name or {name}. List members that are not strings are skipped,
// and if no name is left the answer is the overview of tools. One unknown name throws for the
// whole call, even when the names before it were found.
JSONValue help(const JSONValue& arguments, std::optional<EditorJob> job) {
  std::vector<std::string> asked;
  if (arguments.is_array()) {
    for (const auto& member : arguments)
      if (member.is_string()) asked.push_back(member.get<std::string>());
  } else if (arguments.is_string()) {
    asked.push_back(arguments.get<std::string>());
  } else if (const JSONValue& name = at(arguments, "name"); arguments.is_object() && name.is_string()) {
    asked.push_back(name.get<std::string>());
  }
  auto rewrite = [&](const std::string& text) { return job ? scriptNames(text) : text; };

  if (!asked.empty()) {
    JSONValue entries = JSONValue::array();
    for (const auto& name : asked) {
      // Both "edit" and "korvessan_edit" lead to the same tool; the short form is what the list
      // below hands out.
      std::string full = name.starts_with(prefix) ? name : std::string(prefix) + name;
      // The run tool is treated as unknown here and is left out of the list as well.
      const ToolDefinition* definition = full == runName ? nullptr : find(full);
      if (!definition)
        throw KorvessanError("unknown_tool",
                             fmt::format("Korvessan has no tool {}. korvessan.help() lists them.", name));
      JSONValue entry = {{"call", rewrite(call(*definition, job.has_value()))},
                         {"description", rewrite(definition->description)}};
      if (auto found = returns().find(full); found != returns().end()) entry["returns"] = rewrite(found->second);
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  JSONValue tools = JSONValue::array();
  for (const auto& definition : definitions()) {
    // A job's own tools are skipped because reference already gives them in full. Asking for one
    // by name still works, since the branch above does not look at the job's set.
    if (definition.name == runName || (job && names(*job).count(definition.name))) continue;
    tools.push_back({{"name", withoutPrefix(definition.name)}, {"does", summary(definition.description)}});
  }
  std::string next = "korvessan.help(\"name\") gives one in full: its arguments and what it does.";
  if (job) next += " This job’s own tools are in your instructions.";
  return {{"tools", std::move(tools)}, {"next", next}};
}

}  // namespace korvessan::ToolCatalog
