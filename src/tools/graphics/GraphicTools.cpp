/*
 * Answers the two graphics tools: one checks and renders a graphic, the other lists the examples
 * or gives one in full. A call comes in by tool name; a render first resolves its note against the
 * film's notes, so a bad note fails before the maker starts. Work on graphics and example files
 * goes through maker_, whose real implementation here forwards to GraphicMaker and
 * GraphicResources. The results are then shaped into JSON, with the stills' paths also passed
 * along as images.
 */
#include "tools/graphics/GraphicTools.hpp"

#include "core/json/Coding.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "media/graphics/GraphicResources.hpp"

#include <unicode/ustring.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Holds no state of its own; each method passes its arguments on unchanged, so any two instances
// are interchangeable.
class WebGraphics final : public GraphicMaking {
public:
  GraphicResult make(ProjectStore& store, const std::string& name, const std::optional<std::string>& noteID,
                     bool checkOnly, const fs::path& cacheDirectory) override {
    return GraphicMaker::make(store, name, noteID, checkOnly, cacheDirectory);
  }
  std::vector<GraphicExample> examples() override { return GraphicResources::examples(); }
  std::pair<GraphicExample, fs::path> example(const std::string& nameOrTitle) override {
    return GraphicResources::example(nameOrTitle);
  }
  std::vector<std::string> files(const fs::path& folder) override { return GraphicResources::files(folder); }
};

const char* const contract =
    "index.html calls korvessan.graphic({ duration (s), words: { key: { label, text, max } }, render(t, words) }). "
    "render draws the whole frame for time t and may be async. Every visible word comes from words. Helpers: "
    "korvessan.ease.{linear,in,out,inOut,spring}, korvessan.clamp, korvessan.lerp, korvessan.random(seed). Time is "
    "Korvessan's: Date.now, performance.now and requestAnimationFrame advance only per frame, Math.random is seeded, "
    "and CSS and Web Animations are seeked to t. Nothing loads from the internet.";

const char* const fonts =
    "Archivo (bundled, font-family 'Archivo', weights 100–900, widths 62–125%), system fonts, and font files in the "
    "graphic's folder.";

// The runtime's script libraries, in the order the answer names them.
const char* const libraries[] = {"anime", "d3", "three", "lottie"};

// Asks ICU only to measure the text: with no buffer and a capacity of 0, valid non-empty text ends
// in U_BUFFER_OVERFLOW_ERROR, which therefore counts as success. Empty text gives only a warning,
// which U_SUCCESS accepts, and malformed bytes give a real error. The size is narrowed to 32 bits,
// so the caller must rule out longer text first.
bool validUTF8(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// A font or a picture of an example reads as no source at all.
std::string sourceText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test has to stand before validUTF8, which casts the size to int32_t.
  if (in.bad() || text.size() > size_t(std::numeric_limits<int32_t>::max()) || !validUTF8(text)) return {};
  return text;
}

// "+7", "-3" and "12" are numbers; "12abc", "7.0" and "" are not.
std::optional<int64_t> wholeNumber(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  // The index moves past either sign, but only "-" sets negative.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches the empty text and a sign with nothing after it.
  if (i == text.size()) return std::nullopt;
  // Accumulated toward the sign so that the lowest value fits too.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (negative) {
      // Tests before multiplying, since signed overflow is undefined. With value at
      // -922337203685477580, digit 8 passes and gives the lowest int64_t, while digit 9 makes the
      // bound -922337203685477579 and is refused.
      if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
      value = value * 10 - digit;
    } else {
      // The same test upwards: after 922337203685477580 a 7 still fits and gives the highest
      // int64_t, and an 8 is refused.
      if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  return value;
}

}  // namespace

std::shared_ptr<GraphicMaking> webGraphics() {
  return std::make_shared<WebGraphics>();
}

// word and at are written only when the problem has them, so a reader must expect the keys to be
// missing, not null.
void toJSON(JSONValue& out, const GraphicProblem& p) {
  out = JSONValue{{"code", p.code}, {"message", p.message}};
  if (p.word) out["word"] = *p.word;
  if (p.at) out["at"] = *p.at;
}

void toJSON(JSONValue& out, const GraphicStill& s) {
  out = JSONValue{{"at", s.at}, {"time", s.time}, {"path", s.path}};
}

std::optional<ToolResponse> GraphicTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_graphic_examples") return examples(arguments);
  if (name == "korvessan_graphic") return graphic(arguments);
  return std::nullopt;
}

// Turns the note argument into the id of a note the editor may see, or none for "unasked" in any
// mix of ASCII upper and lower case. Everything else that can't be matched throws.
std::optional<std::string> GraphicTools::graphicNote(const JSONValue& note) {
  const std::optional<std::string> text = json::asString(note);
  if (text) {
    // Lowered on a copy, because ids are compared later with the text exactly as given.
    std::string lower = *text;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (lower == "unasked") return std::nullopt;
  }
  if (!text && !note.is_number())
    throw KorvessanError("invalid_arguments", "note is a note id or number, or \"unasked\".");
  const std::vector<ReviewComment> notes = store().notes().notes();

  // Text that reads as a whole number is matched by number alone, so "12", "+12" and 12 all find
  // note 12. Other text, including digits too large for 64 bits, is matched as an id.
  std::optional<int64_t> number;
  std::string shown;
  if (text) {
    number = wholeNumber(*text);
    shown = *text;
  } else {
    number = json::asInt(note);
    if (!number) throw KorvessanError("invalid_arguments", "note is a note id or number, or \"unasked\".");
    shown = std::to_string(*number);
  }
  const ReviewComment* picked = nullptr;
  // When number is empty, text is set, because the numeric branch above has thrown otherwise; that
  // is what allows *text here. A note without a number never matches a number.
  for (const ReviewComment& n : notes)
    if (number ? n.number && *n.number == *number : n.id == *text) {
      picked = &n;
      break;
    }
  // A note hidden from the editor gets the same error as one that doesn't exist, so the answer
  // doesn't reveal it.
  if (!picked || !picked->visibleToEditor())
    throw KorvessanError("note_not_found", "There's no note " + shown + " you can answer.");
  return picked->id;
}

JSONValue GraphicTools::graphicJSON(const GraphicResult& result) {
  const Graphic& g = result.graphic;
  JSONValue words = JSONValue::array();
  // The graphic's current text for a key wins over the word's own, which is the fallback. A word
  // without a limit gets a null max.
  for (const GraphicWord& w : g.words) {
    words.push_back({{"key", w.key},
                     {"label", w.label},
                     {"text", g.text(w.key).value_or(w.text)},
                     {"max", w.maxLength ? JSONValue(*w.maxLength) : JSONValue()},
                     {"setByDirector", g.directorWords.contains(w.key)}});
  }
  double slowest = 0, sum = 0;
  for (double ms : result.frameMilliseconds) {
    slowest = std::max(slowest, ms);
    sum += ms;
  }
  // Rounded to one decimal: 12, 13 and 13.5 ms sum to 38.5 and give 12.8. With no frames it is 0,
  // which avoids dividing zero by zero.
  const double average =
      result.frameMilliseconds.empty() ? 0 : std::round(sum / double(result.frameMilliseconds.size()) * 10) / 10;

  JSONValue answer{
      {"name", g.name},
      {"folder", g.folder},
      {"duration", g.duration},
      {"words", std::move(words)},
      {"note", g.noteID ? JSONValue(*g.noteID) : JSONValue("unasked")},
      {"problems", encode(result.problems)},
      {"consoleErrors", result.consoleErrors},
      {"stills", encode(result.stills)},
      {"picture", result.picture},
      {"frameTimes", {{"milliseconds", result.frameMilliseconds}, {"slowest", slowest}, {"average", average}}}};
  // movie is present in every answer, null when nothing was rendered; assetID and editRevision
  // appear only beside a movie.
  if (result.movie) {
    const GraphicRender& m = *result.movie;
    answer["movie"] = {{"path", m.path},
                       {"cached", result.cached},
                       {"frames", m.frames},
                       {"width", m.width},
                       {"height", m.height},
                       {"frameRate", double(m.frameRate.numerator) / double(m.frameRate.denominator)},
                       {"codec", "ProRes 4444 with alpha"}};
    answer["assetID"] = textOrNull(g.assetID);
    answer["editRevision"] = result.editRevision ? JSONValue(*result.editRevision) : JSONValue();
  } else {
    answer["movie"] = nullptr;
  }
  // Problems are tested first, so a graphic that rendered but has problems is still sent back for
  // fixing, not on to placement.
  if (!result.problems.empty())
    answer["next"] = "Fix every problem, run korvessan_graphic again and look at the stills before placing it.";
  else if (result.movie)
    answer["next"] = "No problems. Look at the stills, then place it with korvessan_edit placeGraphic (graphic: \"" +
                     g.name + "\").";
  else
    answer["next"] =
        "No problems. Run korvessan_graphic without check to render it, then place it with korvessan_edit "
        "placeGraphic.";
  return answer;
}

ToolResponse GraphicTools::graphic(const JSONValue& arguments) {
  const std::string name = json::requiredString(arguments, "name");
  const std::optional<std::string> noteID = graphicNote(json::member(arguments, "note"));
  const JSONValue& check = json::member(arguments, "check");
  // Only a JSON true counts. A missing check, the text "true" or the number 1 all lead to a full
  // render.
  const bool checkOnly = check.is_boolean() && check.get<bool>();
  const GraphicResult result = maker_->make(store(), name, noteID, checkOnly, cacheDirectory());
  ToolResponse response;
  response.value = graphicJSON(result);
  for (const GraphicStill& still : result.stills) response.imagePaths.push_back(still.path);
  return response;
}

ToolResponse GraphicTools::examples(const JSONValue& arguments) {
  const fs::path graphics = store().url() / "Editor" / "Graphics";
  ToolResponse response;
  const std::optional<std::string> name = json::asString(json::member(arguments, "name"));
  // An empty name is treated like a missing one and gets the list.
  if (name && !name->empty()) {
    const auto [example, folder] = maker_->example(*name);
    JSONValue files = JSONValue::array();
    // The paths are relative to the example's folder, so they are joined to it for reading. A file
    // that isn't text is still listed, with an empty source.
    for (const std::string& file : maker_->files(folder))
      files.push_back({{"path", file}, {"source", sourceText(folder / file)}});
    response.value = {{"name", example.name},
                      {"title", example.title},
                      {"summary", example.summary},
                      {"files", std::move(files)},
                      {"copyTo", (graphics / "<name>").string()}};
    return response;
  }
  JSONValue list = JSONValue::array();
  for (const GraphicExample& e : maker_->examples())
    list.push_back({{"name", e.name},
                    {"title", e.title},
                    {"summary", e.summary},
                    {"libraries", e.libraries.value_or(std::vector<std::string>{})}});
  // Stays an empty array when the film has no style. These paths point into the style's own
  // folder, not the film's.
  JSONValue fromStyle = JSONValue::array();
  if (const std::optional<Style> style = store().brief().style())
    for (const std::string& g : style->contents.graphics)
      fromStyle.push_back({{"name", g}, {"style", style->name}, {"path", (style->url / "graphics" / g).string()}});
  JSONValue scripts = JSONValue::array();
  // "d3" becomes "korvessan:lib/d3.js"; three is also offered as an ES module, added by hand after
  // the loop.
  for (const char* library : libraries) scripts.push_back(std::string("korvessan:lib/") + library + ".js");
  scripts.push_back("korvessan:lib/three.module.js (ES module)");
  response.value = {{"fromStyle", std::move(fromStyle)}, {"examples", std::move(list)},
                    {"folder", graphics.string()},       {"contract", contract},
                    {"libraries", std::move(scripts)},   {"fonts", fonts}};
  return response;
}

}  // namespace korvessan
