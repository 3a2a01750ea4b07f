/*
 * Builds the tables that describe the edit tool's vocabulary and gathers them into one JSON answer
 * in json(). Operations come from EditOperations::all(), with each signature text parsed by op();
 * the other tables are written out here. Some tables draw on others: effects() reads blendModes(),
 * pin() and filters(), and transitions() reads builtInTransitions(). Each is a function-local
 * static, so a table it needs is built during its own first call. That dependency must stay
 * one-way, because a table whose initializer calls back into itself has undefined behavior.
 */
#include "core/edit/catalogue/EditCatalog.hpp"

#include "core/edit/EditOperations.hpp"
#include "core/json/Coding.hpp"

#include <charconv>

namespace korvessan::EditCatalog {

namespace {

// Writes up to six significant digits without trailing zeros: 0.5 gives "0.5" and 8.0 gives "8".
// std::to_chars ignores the locale, so the decimal mark stays a point on every machine. The 64
// bytes leave ample room for a sign, six digits, a point and an exponent.
std::string g(double v) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// Splits on the plain space. The results are views into the caller's text, so that text has to
// outlive them.
std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  size_t from = 0;
  // The bound includes text.size() so that a last piece with no space after it is handled; from
  // then becomes size + 1 and the loop ends.
  while (from <= text.size()) {
    size_t space = text.find(' ', from);
    if (space == std::string_view::npos) space = text.size();
    // Two spaces in a row, or one at either end, give space == from and add nothing: "a  b" yields
    // just "a" and "b".
    if (space > from) out.push_back(text.substr(from, space - from));
    from = space + 1;
  }
  return out;
}

// Shorthand for a numeric Param without choices. The bounds come before the default, and as all
// three are doubles, a swapped pair would still compile.
Param number(std::string name, double min, double max, double defaultValue, bool keyable) {
  return Param(std::move(name), "number", min, max, JSONValue(defaultValue), std::nullopt, keyable);
}

}  // namespace

// The trailing underscores keep the parameters apart from the members, so each std::move empties
// the argument and not the field.
Param::Param(std::string name_, std::string kind_, std::optional<double> min_, std::optional<double> max_,
             std::optional<JSONValue> defaultValue_, std::optional<std::vector<std::string>> choices_, bool keyable_)
    : name(std::move(name_)),
      kind(std::move(kind_)),
      min(min_),
      max(max_),
      defaultValue(std::move(defaultValue_)),
      choices(std::move(choices_)),
      keyable(keyable_) {}

// A parameter with neither bound, such as the card's background, gives "0–0", so a caller has to
// look at min and max to know whether there is a range at all. The transform's x gives "-8–8".
std::string Param::rangeText() const {
  return g(min.value_or(0)) + "\u2013" + g(max.value_or(0));
}

// Traced on "clipID frames:int ripple?:bool": clipID has no colon and becomes a required string,
// frames a required int, and ripple loses its question mark and becomes an optional bool. The
// arguments keep the order of the signature.
Operation op(std::string_view name, std::string_view group, std::string_view signature, std::string_view does) {
  Operation out{std::string(name), std::string(group), {}, std::string(does)};
  for (std::string_view piece : pieces(signature)) {
    Argument argument;
    // The first colon divides name from type, so a later colon would stay in the type.
    size_t colon = piece.find(':');
    std::string_view head = colon == std::string_view::npos ? piece : piece.substr(0, colon);
    std::string_view type = colon == std::string_view::npos ? std::string_view() : piece.substr(colon + 1);
    if (head.empty()) {
      // Empty parts are dropped: ":x" leaves only "x" as the name part.
      head = type;
      type = {};
    }
    // "clipID" and "clipID:" both end up with an empty type and so count as strings. The views are
    // copied into strings here, so the Argument doesn't depend on the signature text.
    argument.type = type.empty() ? "string" : std::string(type);
    // The question mark counts only at the end of the name, before the colon. In "ripple:bool?" it
    // would stay part of the type and the argument would be required. The size test guards back(),
    // which must not be called on an empty view.
    argument.required = !(head.size() > 0 && head.back() == '?');
    // Has to come before the name is copied, or the question mark would become part of it.
    if (!argument.required) head.remove_suffix(1);
    argument.name = std::string(head);
    out.arguments.push_back(std::move(argument));
  }
  return out;
}

// Derived from the list in EditOperations and not kept as a second one, so a new operation shows
// up here by being added there with a group.
const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = [] {
    std::vector<Operation> out;
    // An empty group keeps an operation out of the catalogue. The order of EditOperations::all()
    // is preserved.
    for (const EditOperations::Operation& o : EditOperations::all())
      if (!o.group.empty()) out.push_back(op(o.op, o.group, o.signature, o.does));
    return out;
  }();
  return table;
}

// The codes are plain strings with no link to the places that throw them, such as "bad_argument"
// in the basic operations and "shader_invalid" in the shader header parser. Renaming one means
// changing both sides.
const std::vector<ErrorCase>& errors() {
  static const std::vector<ErrorCase> table{
      {"scene_locked",
       R"~(It would recut a locked scene: its takes, timing, framing, joins, or any picture over it. Its color and sound stay open.)~"},
      {"picture_locked",
       R"~(Any change to the cut after picture lock. Color and sound still change (sound-only clips move, trim, split and overwrite on A tracks; music is placed and its parts changed), and so do the graphics over the picture: placeGraphic and title on V2 and up, and moving or removing those.)~"},
      {"stale_revision", R"~(baseEditRevision isn't current.)~"},
      {"overlap", R"~(It would make two clips overlap on one track.)~"},
      {"unknown_op", R"~(Not in the catalog.)~"},
      {"bad_argument", R"~(A value out of range, a missing argument or an id that isn't in the cut.)~"},
      {"missing_media", R"~(An asset, graphic or made clip that doesn't exist.)~"},
      {"no_words", R"~(replaceTake with words, tightenPauses, removeWords or duck on a take with no transcript.)~"},
      {"not_in_sync",
       R"~(A cutaway without sourceRange from a take that isn't in sync with the story clip under it; or an edit that would play two of a song's parts at different moments of it at once.)~"},
      {"look_is_yours", R"~(Anything that would change the director's look.)~"},
      {"words_are_yours",
       R"~(Changing a graphic's words the director set, without a note that names it (korvessan_graphic).)~"},
      {"layout_is_yours",
       R"~(Changing where a director's layout puts its clips (the layout, their place, card or a bubble's transform, moving or cutting them) without a note that asks for it.)~"},
      {"shader_invalid", R"~(A shader that doesn't compile, or makes NaN.)~"},
      {"shader_too_slow", R"~(A shader slower than 40 ms a frame at 1080p.)~"},
      {"no_screen",
       R"~(pin or zoomThrough without corners, in a shot where Korvessan can't find a screen, window or sign.)~"},
  };
  return table;
}

// Also the choices of the blend effect's mode parameter, whose default "normal" must therefore
// stay in this list.
const std::vector<std::string>& blendModes() {
  static const std::vector<std::string> names{"normal", "screen", "multiply", "overlay", "add"};
  return names;
}

// Clockwise from the top left. pin() pairs these names by index with its own table of coordinates,
// so the two orders must change together.
const std::vector<std::string>& pinCorners() {
  static const std::vector<std::string> names{"tl", "tr", "br", "bl"};
  return names;
}

// A filter with options gets a choice parameter in effects(), with the first option as its
// default. The order inside a list thus matters, and a list that is present must not be empty,
// since front() is taken from it.
const std::vector<LookFilter>& filters() {
  using Options = std::vector<std::string>;
  static const std::vector<LookFilter> table{
      {"blackAndWhite", std::nullopt},
      {"splitTone", Options{"warmTeal", "coolAmber"}},
      {"fade", std::nullopt},
      {"halation", std::nullopt},
      {"bloom", std::nullopt},
      {"soften", std::nullopt},
      {"chromaticAberration", std::nullopt},
      {"vignette", std::nullopt},
      {"grain", Options{"fine", "medium", "coarse"}},
      {"gateWeave", std::nullopt},
      {"letterbox", Options{"2.39", "2.00", "1.85"}},
  };
  return table;
}

// Built apart from effects(), which copies it into its table, so that it can also be had directly
// without a search by name.
const Effect& pin() {
  static const Effect effect = [] {
    Effect out{"pin",
               {},
               true,
               "Puts the clip's whole picture into four corners of the frame (fractions from its top left, y "
               "down), in perspective: onto a screen, a window, a sign. It takes the place of the clip's framing "
               "and transform; crop and opacity still apply. The pin operation finds the corners and follows them "
               "for you."};
    // The default corners are those of the whole frame, in the order of pinCorners(): index 2 is
    // "br" at (1, 1). With these values the picture fills the frame unchanged in place.
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 4; ++i) {
      // The range from -1 to 2 reaches one full frame beyond each edge, so a corner can follow a
      // screen that is partly out of shot. The names come out as "tl.x", "tl.y", "tr.x" and so on.
      out.params.push_back(number(pinCorners()[i] + ".x", -1, 2, corners[i][0], true));
      out.params.push_back(number(pinCorners()[i] + ".y", -1, 2, corners[i][1], true));
    }
    return out;
  }();
  return effect;
}

// In the entries, keys on the effect goes with keyable on its parameters: it is true where at
// least one listed parameter can be keyed. The shader entry is the exception, as its lone listed
// parameter can't be keyed but those from its header aren't listed here.
const std::vector<Effect>& effects() {
  static const std::vector<Effect> table = [] {
    // The crop's default is an object with one value for each side, while the bounds 0 and 0.5
    // given with it below are single numbers that hold for a side.
    JSONValue crop = {{"l", 0}, {"r", 0}, {"t", 0}, {"b", 0}};
    std::vector<Effect> out{
        {"transform",
         {number("scale", 0.1, 8, 1, true), number("x", -8, 8, 0, true), number("y", -8, 8, 0, true),
          number("rotation", -180, 180, 0, true), number("opacity", 0, 1, 1, true),
          Param("crop", "crop", 0, 0.5, crop, std::nullopt, true)},
         true,
         "Scale over the fitted frame; x and y are fractions of the frame (y down); rotation in degrees, "
         "clockwise; crop {l, r, t, b} keys as crop.l\u2026. reframe writes this."},
        {"blend",
         {Param("mode", "choice", std::nullopt, std::nullopt, JSONValue("normal"), blendModes(), false)},
         false,
         "On V2+ clips."},
        {"mask",
         {Param("shape", "choice", std::nullopt, std::nullopt, JSONValue("rect"),
                std::vector<std::string>{"rect", "ellipse"}, false),
          number("x", 0, 1, 0.25, true), number("y", 0, 1, 0.25, true), number("w", 0, 1, 0.5, true),
          number("h", 0, 1, 0.5, true), number("feather", 0, 0.5, 0.05, true),
          Param("invert", "bool", std::nullopt, std::nullopt, JSONValue(false), std::nullopt, false)},
         true,
         "Limits the clip's other effects to the shape. x y w h are fractions of the frame, from its top left."},
        {"card",
         {number("radius", 0, 0.5, 0.2, false), number("edge", 0, 1, 0.3, false), number("shadow", 0, 1, 0.5, false),
          Param("background", "text"), Param("edgeColor", "text")},
         false,
         "Gives the clip's placed picture rounded corners (radius, a fraction of its shorter side; 0.5 on a "
         "square is a circle), a thin light edge (or a solid one in edgeColor, #RRGGBB) and a soft shadow, over "
         "an optional background color (#RRGGBB) that fills the frame. Layouts write it."},
        {"place",
         {number("x", 0, 1, 0, true), number("y", 0, 1, 0, true), number("w", 0.01, 1, 1, true),
          number("h", 0.01, 1, 1, true), number("fromX", 0, 1, 0, true), number("fromY", 0, 1, 0, true),
          number("fromW", 0.01, 1, 1, true), number("fromH", 0.01, 1, 1, true)},
         true,
         "Puts part of the clip's finished picture (fromX fromY fromW fromH, fractions of the frame from its top "
         "left) into a rectangle of the frame (x y w h), after its transform and other effects, so a zoom or a "
         "blur plays inside it. Layouts write it and own it."},
        {"pixelGrid",
         {number("cells", 4, 64, 16, false), number("lines", 0, 1, 0.6, false), number("lineWidth", 0.5, 8, 1.5, false),
          Param("lineColor", "text", std::nullopt, std::nullopt, JSONValue("#141414"), std::nullopt, false),
          number("threshold", 0.05, 1, 0.35, false)},
         false,
         "On a clip over another: the frame is a grid of cells squares across, and the clip shows only in the "
         "squares its subject (a person, an object) fills, square by square as it moves, with grid lines over "
         "the whole frame. Korvessan finds the subject with OpenCV when you add it (cells changes it again); "
         "threshold is how much of a square the subject fills before it shows fully."},
        {"backdrop",
         {number("blur", 0, 1, 0.5, false), number("dim", 0, 1, 0.3, false)},
         false,
         "On a V1 shot that doesn't reach the frame's edges (a 9:16 phone shot in a 16:9 cut, a wide shot kept "
         "whole in a 9:16 one): the shot itself, enlarged to fill the frame, blurred and darkened, behind it in "
         "place of black. blur and dim are fractions; not with pin, place or card."},
        {"blur", {number("radius", 0, 100, 0, true)}, true, "Pixels at the cut's size."},
        {"sharpen", {number("amount", 0, 1, 0, false)}, false, ""},
        {"stabilize",
         {number("amount", 0, 1, 0.5, false)},
         false,
         "OpenCV homographic registration, measured and cached per clip."},
    };
    // Appended after the literal entries, as are the filters and the shader, so this sequence is
    // the order in which json() lists them.
    out.push_back(pin());
    // Turns each look filter into an effect of its own, so the names and options are kept in
    // filters() alone. grain becomes "filter.grain" with an amount and an option that starts at
    // "fine"; fade becomes "filter.fade" with just an amount.
    for (const LookFilter& filter : filters()) {
      Effect effect{"filter." + filter.kind,
                    {},
                    filter.kind != "letterbox",
                    "The look's " + filter.kind + " filter on this clip alone, apart from the director's look."};
      // letterbox is a choice of shape with no strength to vary, so it gets its option but no
      // amount, and its keys flag above is false for the same reason.
      if (filter.kind != "letterbox") effect.params.push_back(number("amount", 0, 1, 0.5, true));
      if (filter.options)
        effect.params.push_back(Param("option", "choice", std::nullopt, std::nullopt,
                                      JSONValue(filter.options->front()), *filter.options, false));
      out.push_back(std::move(effect));
    }
    // Lists just the file, because the other parameters differ from shader to shader and are read
    // from each one's header.
    out.push_back({"shader",
                   {Param("file", "text")},
                   true,
                   "Your GLSL function in Effects/<name>.glsl; its header declares the rest of its parameters."});
    return out;
  }();
  return table;
}

// A linear search by exact, case-sensitive name; null when there is no match. The pointer leads
// into the static table, which never changes once built, so it can be kept without being freed.
const Effect* effect(std::string_view name) {
  for (const Effect& e : effects())
    if (e.name == name) return &e;
  return nullptr;
}

// The transitions that have parameters of their own. None of those can be keyed: a transition
// takes one value for its whole length.
const std::vector<BuiltInTransition>& builtInTransitions() {
  static const std::vector<BuiltInTransition> table = [] {
    // Shared by push, slide and whip. The defaults -1 and 0 make the shots travel to the left with
    // no vertical movement.
    std::vector<Param> travel{number("x", -1, 1, -1, false), number("y", -1, 1, 0, false)};
    // A copy, so that the blur added next belongs to whip alone and doesn't appear on push and
    // slide.
    std::vector<Param> whip = travel;
    whip.push_back(number("blur", 0, 1, 0.7, false));
    return std::vector<BuiltInTransition>{
        {"push", travel,
         "The new shot pushes the old one out of frame. x and y are the way they travel: x \u22121 to the left, y 1 "
         "down."},
        {"slide", travel, "The new shot slides in over the old one, which stays where it is."},
        {"whip", whip, "A whip pan: a fast push smeared along the way it travels. Put a whoosh under it."},
        {"zoom",
         {number("amount", 1.2, 6, 2.5, false)},
         "The old shot rushes toward the middle and the new one settles out of the rush, blurred along it."},
        {"wipe",
         {number("angle", -180, 180, 0, false), number("softness", 0, 0.5, 0.08, false)},
         "An edge crosses the frame onto the new shot; angle 0 travels left to right, 90 top to bottom."},
        {"iris",
         {number("x", 0, 1, 0.5, false), number("y", 0, 1, 0.5, false), number("softness", 0, 0.5, 0.04, false)},
         "A circle opens from x, y (fractions of the frame from its top left) onto the new shot."},
    };
  }();
  return table;
}

// Null also for names that transitions() does list: dissolve, the two dips and shader have no
// entry in the table. json() relies on this to tell them apart.
const BuiltInTransition* builtInTransition(std::string_view name) {
  for (const BuiltInTransition& t : builtInTransitions())
    if (t.name == name) return &t;
  return nullptr;
}

// Every transition type by name: the three plain ones, then the built-in ones in table order, then
// "shader".
const std::vector<std::string>& transitions() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out{"dissolve", "dipToBlack", "dipToWhite"};
    // Taken from the table, so a transition added there is listed here too.
    for (const BuiltInTransition& t : builtInTransitions()) out.push_back(t.name);
    out.push_back("shader");
    return out;
  }();
  return names;
}

namespace {

// Goes through text and back: the values are encoded, dumped and parsed again into a JSONValue. T
// needs a toJSON that encode() can find.
template <class T>
JSONValue wrapping(const std::vector<T>& values) {
  try {
    // json:: means the namespace here although this namespace also declares a function json(),
    // because a name before :: is looked up only among namespaces, types and templates.
    return json::parse(json::dump(encode(values)));
  } catch (const std::exception&) {
    // A table that can't be encoded becomes an empty array, so the rest of the catalogue is still
    // delivered.
    return JSONValue::array();
  }
}

}  // namespace

// The two arguments are passed through as they are, under customEffects and customEffectProblems;
// everything else comes from the static tables.
JSONValue json(const std::vector<JSONValue>& custom, const std::vector<JSONValue>& problems) {
  JSONValue transitionList = JSONValue::array();
  for (const std::string& name : transitions()) {
    // The otio name is "SMPTE_Dissolve" for dissolve and the type with a prefix for the rest, so
    // push gives "Korvessan_push".
    JSONValue item = {{"type", name},
                      {"otio", name == "dissolve" ? std::string("SMPTE_Dissolve") : "Korvessan_" + name}};
    // Only built-in transitions carry params and does. shader gets a text of its own below, while
    // dissolve and the two dips are listed with type and otio alone.
    if (const BuiltInTransition* builtIn = builtInTransition(name)) {
      item["params"] = wrapping(builtIn->params);
      item["does"] = builtIn->note;
    } else if (name == "shader") {
      item["does"] =
          "Your own, from Transitions/<name>.glsl: params.file and the parameters its header declares "
          "(customTransitions lists the ones that compile).";
    }
    transitionList.push_back(std::move(item));
  }
  JSONValue errorList = JSONValue::array();
  // Written out by hand, as ErrorCase has no toJSON in the header, unlike the types passed to
  // wrapping().
  for (const ErrorCase& e : errors()) errorList.push_back({{"code", e.code}, {"when", e.when}});
  JSONValue answer = JSONValue::object();
  answer["operations"] = wrapping(operations());
  answer["effects"] = wrapping(effects());
  answer["customEffects"] = JSONValue(custom);
  answer["customEffectProblems"] = JSONValue(problems);
  answer["transitions"] = std::move(transitionList);
  answer["blendModes"] = JSONValue(blendModes());
  answer["errors"] = std::move(errorList);
  // Rules that hold across operations, such as how times are counted and how an edit point is
  // written. They are plain text for the reader of the catalogue and must be kept in step with the
  // edit code by hand.
  answer["conventions"] = {
      {"times",
       "Cut seconds unless an argument says source. frames count frames at the cut's rate. Every result snaps to "
       "whole frames."},
      {"editPoint", "\"<left clip>|<right clip>\", ids from korvessan_timeline."},
      {"tracks",
       "V1 is the story; V2+ overlays (graphics, cutaways, made shots). A1 dialogue (V1's own sound), A2 music, A3 "
       "sound effects."},
      {"keys", "{param: [{t, v, ease?}]}, t in cut seconds; ease is linear, hold or smooth."},
      {"notes",
       "Each batch names the notes it answers (notes, or an operation's note). With no open turnover, or latitude "
       "Take a pass, a change may name none and is labeled Unasked."},
  };
  return answer;
}

// The key names must match those read by fromJSON below, or a value would not survive being
// written and read back. The same holds for each pair that follows.
void toJSON(JSONValue& out, const Argument& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "type", v.type);
  put(out, "required", v.required);
}

void fromJSON(const JsonIn& in, Argument& v) {
  in.req("name", v.name);
  in.req("type", v.type);
  in.req("required", v.required);
}

// The arguments are encoded through the Argument pair above.
void toJSON(JSONValue& out, const Operation& v) {
  out = JSONValue::object();
  put(out, "op", v.op);
  put(out, "group", v.group);
  put(out, "arguments", v.arguments);
  put(out, "does", v.does);
}

void fromJSON(const JsonIn& in, Operation& v) {
  in.req("op", v.op);
  in.req("group", v.group);
  in.req("arguments", v.arguments);
  in.req("does", v.does);
}

void toJSON(JSONValue& out, const Param& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "kind", v.kind);
  put(out, "min", v.min);
  put(out, "max", v.max);
  put(out, "defaultValue", v.defaultValue);
  put(out, "choices", v.choices);
  put(out, "keyable", v.keyable);
}

// Bounds, default and choices are read as optional because many parameters lack them: a text has
// no bounds, a number has no choices. The name, kind and keyable are required.
void fromJSON(const JsonIn& in, Param& v) {
  in.req("name", v.name);
  in.req("kind", v.kind);
  in.opt("min", v.min);
  in.opt("max", v.max);
  in.opt("defaultValue", v.defaultValue);
  in.opt("choices", v.choices);
  in.req("keyable", v.keyable);
}

// Encodes params through Param's own toJSON, so a field added to Param reaches the catalogue from
// there.
void toJSON(JSONValue& out, const Effect& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "params", v.params);
  put(out, "keys", v.keys);
  put(out, "note", v.note);
}

void fromJSON(const JsonIn& in, Effect& v) {
  in.req("name", v.name);
  in.req("params", v.params);
  in.req("keys", v.keys);
  in.req("note", v.note);
}

}  // namespace korvessan::EditCatalog
