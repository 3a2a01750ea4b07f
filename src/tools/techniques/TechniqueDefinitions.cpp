// The family's tool definitions, apart from its handlers so the tool server
// lists them without the code behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// The list is built on the first call and then shared: the function-local static runs the lambda
// once, even when several threads arrive together, and later calls return a reference to the same
// vector.
const std::vector<ToolDefinition>& ToolCatalog::techniqueDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    using namespace ToolCatalog;
    ToolDefinition techniques;
    techniques.name = "korvessan_techniques";
    techniques.readOnly = true;
    techniques.description =
        "List the director's techniques (the Techniques folder): name, one sentence, kind (transition, effect or "
        "recipe), when to use it, what the footage needs, its variants, and where it was learned. Reach for one when "
        "a style, the brief or a note names it, or when its \"when\" fits and the style leaves you the choice.";
    // No properties and no required names, so a call needs no arguments. The handler behind it,
    // list(), takes none.
    techniques.inputSchema = record(JSONValue::object(), {});

    ToolDefinition technique;
    technique.name = "korvessan_technique";
    technique.readOnly = true;
    technique.description =
        "Read one technique by name: how it's made (its transition or effect and their settings, or a recipe's "
        "steps), its variants, its files with paths, and the tutorial it came from. Use a transition or effect with "
        "the technique edit (op technique, name, editPoint or clipID, variant?); follow a recipe's steps yourself.";
    // The name is required here and again in the handler, where read() uses requiredString, so the
    // two must change together.
    technique.inputSchema = record({{"name", string()}}, {"name"});

    ToolDefinition save;
    save.name = "korvessan_save_technique";
    // Saving writes into the techniques folder, creating it if needed, so this definition can't
    // carry the readOnly flag the other three have.
    save.readOnly = false;
    save.description =
        "Write a technique into the director's Techniques folder, only in a technique job or when the director asks: "
        "a new one with name, or changes to one with id. kind is transition ({type, frames, params?, file: <its "
        "GLSL, a transitions shader>, sound?, soundDB?}), effect ({name: a built-in effect or shader, params?, "
        "file?}) or recipe (steps: edit operations in words with their arguments). summary is one sentence; when "
        "says where it belongs; needs what the footage must have. variants are named settings [{name, params?, "
        "frames?}]. icon is one simple symbol name (monochrome, like square.grid.3x3.fill) that no other entry in the "
        "library uses; the director picks techniques by it. source is where it was learned {title, url, author, at}. "
        "files copies from your working folder into the technique: [{from, to}] (to like transition.glsl or "
        "sounds/clicks.wav). A transition's GLSL is compiled and timed before it's saved. Returns the technique as "
        "korvessan_technique reads it.";
    // Only type and frames are required. A file named here has to match the "to" of an entry in
    // files or already lie in the technique being changed: with file "transition.glsl",
    // checkShader looks for a copy whose "to" is exactly "transition.glsl".
    const JSONValue transition = record({{"name", string()},
                                         {"type", string()},
                                         {"frames", integer()},
                                         {"params", object()},
                                         {"file", string()},
                                         {"sound", string()},
                                         {"soundDB", number()},
                                         {"technique", string()},
                                         {"variant", string()}},
                                        {"type", "frames"});
    // An effect needs just its name, since a built-in one has no shader file. When file is given,
    // it goes through the same lookup as a transition's.
    const JSONValue effect = record({{"name", string()}, {"params", object()}, {"file", string()}}, {"name"});
    // Only the name is required. The listing shows variants by name alone, while reading one
    // technique returns the stored variants whole.
    const JSONValue variant = record({{"name", string()}, {"params", object()}, {"frames", integer()}}, {"name"});
    // Either a number or a string is accepted. This value isn't const, unlike its neighbours, so
    // that it can be moved into the source record below.
    JSONValue at{{"anyOf", JSONValue::array({number(), string()})},
                 {"description", "The moment in it: seconds, or words like 0:42."}};
    // Nothing about the source is required. The move empties "at", so it can't be used again after
    // this line.
    const JSONValue source =
        record({{"title", string()}, {"url", string()}, {"author", string()}, {"at", std::move(at)}}, {});
    // Both ends of a copy are required, and save() refuses the whole call when an element lacks
    // either one.
    const JSONValue file = record({{"from", string()}, {"to", string()}}, {"from", "to"});
    // No field is required, because a new technique arrives with a name and a change with an id,
    // and a schema with a plain required list can't say "one or the other". The three kinds are
    // spelled out only in the description: the schema itself takes any string.
    save.inputSchema = record({{"id", string()},
                               {"name", string()},
                               {"summary", string()},
                               {"kind", string()},
                               {"when", string()},
                               {"needs", string()},
                               {"icon", string()},
                               {"transition", transition},
                               {"effect", effect},
                               {"steps", arrayOf(string())},
                               {"variants", arrayOf(variant)},
                               {"source", source},
                               {"files", arrayOf(file)}},
                              {});

    ToolDefinition frames;
    frames.name = "korvessan_study_frames";
    frames.readOnly = true;
    frames.description =
        "Full frames of a video you're learning from (a technique or a style), at the times you give (seconds), "
        "saved as JPEGs beside it; read them to see a result, a settings panel or a moment up close, and copy one "
        "into a style as an example still. video is the path from your job.";
    // The schema sets no bounds on the times. The handler drops negative ones and keeps the first
    // 24 that remain.
    frames.inputSchema = record({{"video", string()}, {"times", arrayOf(number())}}, {"video", "times"});
    // The braces copy the four definitions into the vector, which is done just once because of the
    // static above. A new definition also needs a branch in TechniqueTools::invoke, or its name
    // gets no answer there.
    return std::vector<ToolDefinition>{techniques, technique, save, frames};
  }();
  return list;
}

}  // namespace korvessan
