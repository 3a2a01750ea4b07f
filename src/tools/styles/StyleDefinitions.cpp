// The family's tool definitions, apart from its handlers so the tool server
// lists them without the code behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// The list is built once, by the lambda below, on the first call; C++ makes other threads wait
// while a local static is set up, so calls may come at the same time. Each name here must match
// one that StyleTools::invoke compares, letter for letter: a tool listed under another name would
// get no answer from it.
const std::vector<ToolDefinition>& ToolCatalog::styleDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition styles;
    styles.name = "korvessan_styles";
    styles.readOnly = true;
    styles.description =
        "List the director's styles (the Styles folder): id, name, summary, how many rules and what each holds, plus "
        "the one this film's brief uses and the house style (id house: the rules every film follows). A style is how "
        "the director's videos look, sound and move: rules in words, named layouts, moves Korvessan carries out "
        "(punch-ins, pushes, how tight pauses go), exact values, and its parts (graphics, transitions, effects, "
        "sounds, music, fonts, a look, stills).";
    // The call takes no arguments, so the record has no members and requires none;
    // StyleTools::list isn't even passed what the client sent.
    styles.inputSchema = ToolCatalog::record(JSONValue::object(), {});

    ToolDefinition style;
    style.name = "korvessan_style";
    style.readOnly = true;
    // StyleTools::styleJSON gathers the rules and their origins described here, and styleResponse
    // attaches the pictures for stills, from the first eight examples at most. A change to either
    // has to be made in this text too, as it is what the client goes by.
    style.description =
        "Read what this film follows (or one style with id; house is the house style): the rules, the house style's "
        "first and then the film's style's, each with its area and where it's from; the named layouts (use them by "
        "name: layout op with layout: \"Showing\"); the moves (punchIn, emphasisPunch, slowPush and tightenPauses run "
        "with these numbers when you leave theirs out); the exact values; and each part with its path and how to use "
        "it. Your note and the brief come first; where the style and the house style disagree, the style wins. Copy "
        "a graphic's folder to Editor/Graphics/<name>/ and check it with korvessan_graphic; copy a transition to "
        "Editor/Transitions/ and an effect to Editor/Effects/; bring a sound or music in with korvessan_import; "
        "propose its look with korvessan_make_look fromLUT: <its path>. Never apply the look yourself. A style "
        "learned from a video has learnedFrom (the videos and what Korvessan measured in them), examples (moments "
        "that show a rule, each a still) and structure (how a video of this kind runs); stills: true shows you the "
        "example stills.";
    // Neither argument is required. Without an id the film's own style is read over the house
    // style, and stills counts only as a real true, so leaving it out means no pictures.
    style.inputSchema = ToolCatalog::record({{"id", ToolCatalog::string()}, {"stills", ToolCatalog::boolean()}}, {});

    ToolDefinition save;
    save.name = "korvessan_save_style";
    save.readOnly = false;
    // The schema below says only that tokens is an object, so this text is where the client learns
    // the shape of what goes in it. When studies are given, the handler sets the sources key
    // itself, over any the client sent.
    save.description =
        "Write a style into the director's Styles folder, only when the director asks for one (a style job or a "
        "note): a new one with name and summary, or changes to one with id (house writes the house style). rules "
        "adds rules, each one sentence in the director's words with an area (general, pace, picture, layouts, "
        "graphics, captions, transitions, sound, music, color, avoid); removeRules takes rules out by id. tokens are "
        "merged key by key into style.json (null removes one): layouts (named: [{name, kind: "
        "screenAndYou|you|screen|sideBySide, corner?, size?: small|medium|large, shape?: circle|rounded|wide, "
        "screen?: full|framed, edge?: #RRGGBB}]), moves ({punchIn?: {scales, keepIn?}, emphasisPunch?: {scale, "
        "everySeconds?}, slowPush?: {from, to, longerThan}}), pace ({tightenPauses: {longerThan, to}, "
        "averageShotSeconds, longestShotSeconds, hookBySeconds}), colors, fonts, motion, captions, transitions, "
        "sound, graphics (which part plays which role), look. Numbers Korvessan carries out go in layouts, moves and "
        "pace; what only you can judge goes in rules. files copies parts in: [{from (a path in your working folder, "
        "like Graphics/lower-third or Effects/flash.glsl), to (where in the style: graphics/<name>, "
        "transitions/<name>.glsl, effects/<name>.glsl, sounds/<name>.wav, music/<name>.m4a, fonts/<name>.otf, "
        "look.cube, stills/<name>.jpg)}]. From a video (styles.md › From a video): studies names the study folders "
        "from your job (like Learn/2026-10-31-1); Korvessan keeps each video's title, maker, link and its measured "
        "numbers as the style's sources, so don't copy the numbers by hand. tokens.examples are moments that show a "
        "rule: [{still: stills/<name>.jpg (copied in with files from a frame you took with korvessan_study_frames), "
        "area, text (what it shows, in a sentence), source (index in sources), at (seconds in that video)}]; "
        "tokens.structure is how a video of this kind runs: [{name, at?, length?, what}]. Returns the style as "
        "korvessan_style reads it.";
    // Only text is required: a rule without an area is filed under general by the handler.
    const JSONValue rule =
        ToolCatalog::record({{"area", ToolCatalog::string()}, {"text", ToolCatalog::string()}}, {"text"});
    // Both ends are required, as the handler refuses a pair that lacks either before it writes
    // anything.
    const JSONValue file =
        ToolCatalog::record({{"from", ToolCatalog::string()}, {"to", ToolCatalog::string()}}, {"from", "to"});
    // Nothing is required at the top, because what a call needs depends on what it does: a change
    // names an id, a new style brings a name and summary, and a call may only take rules out.
    save.inputSchema = ToolCatalog::record({{"id", ToolCatalog::string()},
                                            {"name", ToolCatalog::string()},
                                            {"summary", ToolCatalog::string()},
                                            {"tokens", ToolCatalog::object()},
                                            {"rules", ToolCatalog::arrayOf(rule)},
                                            {"removeRules", ToolCatalog::arrayOf(ToolCatalog::string())},
                                            {"studies", ToolCatalog::arrayOf(ToolCatalog::string())},
                                            {"files", ToolCatalog::arrayOf(file)}},
                                           {});
    return std::vector<ToolDefinition>{styles, style, save};
  }();
  return list;
}

}  // namespace korvessan
