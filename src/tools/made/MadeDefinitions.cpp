// The family's tool definitions, apart from its handlers so the tool server
// lists them without the code behind them.
#include "core/model/MadeKind.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// Builds the definitions of three tools, for reading what is available, for pricing a plan and for
// making something, as one list that is put together on first use. The make properties are written
// once and used twice, as the whole input of korvessan_make and as the shape of each step in
// korvessan_estimate, so a field added here shows up in both. What differs is which fields are
// required: a plan's steps require none, while a make call must carry three. The descriptions are
// read by the caller, so they also state the order of work: price the plan, ask about the spend if
// needed, then make.
JSONValue ToolCatalog::makeProperties() {
  using namespace ToolCatalog;
  // The kinds are taken from MadeKind itself, so a kind added to allCases is offered here without
  // a second list to keep in step.
  std::vector<std::string> kinds;
  for (MadeKind kind : MadeKind::allCases) kinds.emplace_back(kind.rawValue());
  // One frame shape serves first, last and references. Only assetID is required, because a still
  // has no time to give and leaves out at.
  const JSONValue frame = record({{"assetID", string()}, {"at", number()}}, {"assetID"});
  // A reference may be a bare string or a frame object, which takes an anyOf, so this schema is
  // put together by hand.
  JSONValue reference = JSONValue::object();
  reference["anyOf"] = JSONValue::array({string(), frame});
  return JSONValue{
      {"kind", strings(kinds)},
      {"service", strings({"openrouter", "local"})},
      {"ask", string()},
      {"seconds", number()},
      {"from", record({{"assetID", string()},
                       {"start", number()},
                       {"end", number()},
                       {"side", strings({"tail", "head"})},
                       {"range", record({{"start", number()}, {"end", number()}}, {})}},
                      {"assetID"})},
      {"first", frame},
      {"last", frame},
      {"references", arrayOf(reference)},
      {"sound", boolean()},
      {"factor", integer()},
      {"ways", integer()},
      {"note", string()},
      {"turnover", string()},
      {"estimateOnly", boolean()},
      {"spendQuestionID", string()},
  };
}

// The list is a function-local static: it is built once, even when several threads ask first
// together, and the returned reference stays good for the rest of the run.
const std::vector<ToolDefinition>& ToolCatalog::madeDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition services;
    services.name = "korvessan_services";
    services.readOnly = true;
    services.description =
        "Read what you can make picture and sound with: whether OpenRouter is ready, the version Korvessan uses for "
        "each kind right now (and when a frame shows a person) with its price, whether this computer can sharpen, "
        "the director's limits, and what's left in the open turnover and this month. You don't choose versions: "
        "Korvessan picks one for each request from what it needs and the film's speed and quality (quality in the "
        "result), and moves to the next if a version turns it down. Use the footage first "
        "(korvessan_search_footage). The make-shot skill has the workflow.";
    // An empty set of properties with nothing required: the tool takes no arguments.
    services.inputSchema = ToolCatalog::record(JSONValue::object(), {});

    ToolDefinition estimate;
    estimate.name = "korvessan_estimate";
    estimate.readOnly = true;
    estimate.description =
        "Price a plan before making any of it: steps is a list of korvessan_make arguments (kind, ask, seconds, "
        "from, first, last, references, sound, ways…), turnover the turnover ID. Returns each step's version, "
        "seconds and spend, the plan's total, what this turnover has spent, the director's limit and needsQuestion. "
        "Under the limit, make it without asking. Over it, ask one spend question for the whole plan (korvessan_ask "
        "kind spend, spend: {estimate: total, choiceID}) and pass its id as spendQuestionID on every step. Spends "
        "nothing.";
    // Steps require no field of their own because estimatePlan fills some in: the plan's turnover
    // goes to a step that names none, and a missing note becomes "unasked".
    estimate.inputSchema =
        ToolCatalog::record({{"turnover", ToolCatalog::string()},
                             {"steps", ToolCatalog::arrayOf(ToolCatalog::record(ToolCatalog::makeProperties(), {}))}},
                            {"steps"});

    ToolDefinition make;
    make.name = "korvessan_make";
    make.readOnly = false;
    // The statuses spend_over_limit and spend_cap named here are the ones MadeTools::spendStop
    // writes into its answers, so a change to either place needs the other.
    make.description =
        "Make something the footage doesn't have. Through OpenRouter: music, soundEffect, voice (ask is the words), "
        "still, shot (a new shot from words, a first frame, or first and last frames), extension (continues a take: "
        "from {assetID, end, side: tail}), bridge (first and last frames, from two takes; a last frame always needs "
        "a first), changedShot (changes a range of a take itself, up to 10 s: from {assetID, start, end}, ask is the "
        "change: \"remove the boom at top left\", \"dusk sky with cloud\"). On this computer at no cost: slowMotion "
        "(from a range, factor 2–4) and upscale (sharpens a range to the cut's size). A frame is {assetID, at} (at "
        "is source seconds; omit for a still). references are up to 4 stills or takes ({assetID, at}) that ground "
        "it in the film. Shots are silent unless sound is true. seconds is the length for music, sound effects, "
        "shots, extensions and bridges. ways is 1 or 2 (up to 4 for stills). note is the note ID (or \"unasked\"), "
        "turnover the turnover ID. Price the whole plan first with korvessan_estimate. Over the turnover's limit "
        "you get spend_over_limit: ask one spend question and call again with spendQuestionID. Past the monthly "
        "cap you get spend_cap, with no override. Otherwise a job: poll korvessan_job; its result has each made "
        "clip's assetID and provenance, and note says when Korvessan used another version because one turned the "
        "request down. If the next version would pass a limit, the job's result is spend_over_limit or spend_cap "
        "instead, the same as this call's. Made shots are sharpened to the cut's size on this computer and "
        "extensions join without a repeated frame. Watch what's made before placing it with placeMade (a changed "
        "shot goes on V2 over its own range).";
    // note and turnover are required even for a call with estimateOnly, since the schema makes no
    // exception for it.
    make.inputSchema = ToolCatalog::record(ToolCatalog::makeProperties(), {"kind", "note", "turnover"});
    return std::vector<ToolDefinition>{services, estimate, make};
  }();
  return list;
}

}  // namespace korvessan
