/*
 * Answers the three style calls: listing the styles, reading one or what the film follows, and
 * saving one. `invoke` picks the handler by name; reading and saving both build their answer in
 * `styleJSON`, so a saved style comes back in the shape a read gives. Styles are read and written
 * through StyleLibrary, and the film's own choice comes from the brief in its store. Paths that a
 * call names in the film go through `workingFile` first. Saving resolves its files and studies
 * before the first write, then changes the style, takes rules out, adds rules, and refreshes the
 * film's style last.
 */
#include "tools/styles/StyleTools.hpp"

#include "core/Ids.hpp"
#include "core/json/Coding.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

KorvessanError invalid(const std::string& message) {
  return KorvessanError("invalid_arguments", message);
}

// An id that isn't safe and one whose folder can't be found both get this answer, so the client
// hears the same for each.
KorvessanError noStyle(const std::string& id) {
  return KorvessanError("style_not_found", "There's no style " + id + ". korvessan_styles lists them.");
}

// Compares text only, so both paths must already be normal or canonical: a ".." left in one would
// fool it. The added slash keeps /films/ab from counting as inside /films/a. The folder is not
// within itself, and it must come without a trailing slash.
bool within(const fs::path& path, const fs::path& folder) {
  const std::string prefix = folder.string() + "/";
  return path.string().starts_with(prefix);
}

// What makes two sources the same video when studies are saved: the link, or the title when there
// is none.
std::string sourceKey(const StyleSource& source) {
  return source.link ? *source.link : source.title;
}

// The dumped text is thrown away. The dump is there so that a value that encodes but can't be
// written as text fails here, where only its own field falls back, and not later with the whole
// answer.
template <class T>
JSONValue encodedOr(const T& value, JSONValue fallback) {
  try {
    JSONValue out = encode(value);
    json::dump(out);
    return out;
  } catch (const KorvessanError&) {
    return fallback;
  }
}

JSONValue parts(const Style& shown) {
  const StyleContents& c = shown.contents;
  const fs::path& folder = shown.url;
  // A null `copyTo` leaves that key out, for parts that have no fixed place to be copied to. With
  // flash.glsl in effects, the path ends in effects/flash.glsl and copyTo is Effects/flash.glsl.
  auto files = [&](const std::vector<std::string>& names, const char* sub, const char* copyTo) {
    JSONValue list = JSONValue::array();
    for (const std::string& f : names) {
      JSONValue entry{{"file", f}, {"path", (folder / sub / f).string()}};
      if (copyTo) entry["copyTo"] = std::string(copyTo) + f;
      list.push_back(std::move(entry));
    }
    return list;
  };
  // Graphics are folders rather than single files, so they go by name and don't use the helper
  // above.
  JSONValue graphics = JSONValue::array();
  for (const std::string& n : c.graphics)
    graphics.push_back(
        JSONValue{{"name", n}, {"path", (folder / "graphics" / n).string()}, {"copyTo", "Graphics/" + n}});
  return JSONValue{{"graphics", std::move(graphics)},
                   {"transitions", files(c.transitions, "transitions", "Transitions/")},
                   {"effects", files(c.effects, "effects", "Effects/")},
                   {"sounds", files(c.sounds, "sounds", nullptr)},
                   {"music", files(c.music, "music", nullptr)},
                   {"fonts", files(c.fonts, "fonts", nullptr)},
                   {"stills", files(c.stills, "stills", nullptr)},
                   {"look", c.look ? JSONValue((folder / std::string(StyleLibrary::lookFile)).string()) : JSONValue()}};
}

// Keeps every source, in order, even one without measurements, so that an example's source index
// still points at the right entry.
JSONValue learnedFrom(const Style& shown) {
  JSONValue list = JSONValue::array();
  for (const StyleSource& source : shown.sources()) {
    JSONValue summary, numbers;
    if (source.measured) {
      try {
        // The measurements are kept as JSON in the style, so they are written to text for
        // VideoStudy's own parser. If they can't be parsed, the source is still listed, with null
        // for both fields.
        if (auto study = VideoStudy::fromText(json::dump(*source.measured))) {
          summary = study->summary();
          numbers = encodedOr(*study, JSONValue());
        }
      } catch (const KorvessanError&) {
      }
    }
    list.push_back(JSONValue{{"title", source.title},
                             {"by", textOrNull(source.by)},
                             {"link", textOrNull(source.link)},
                             {"measured", std::move(summary)},
                             {"numbers", std::move(numbers)}});
  }
  return list;
}

// This text names keys that `parts` writes, such as copyTo and look, so the two must change
// together.
const char* const useText =
    "Rules: follow them where your note and the brief leave a choice open. Layouts: the layout op by name. Moves: "
    "punchIn, emphasisPunch, slowPush and tightenPauses take these numbers when you leave theirs out. Graphics: copy "
    "the folder to copyTo in your working folder (fonts go in the graphic's folder too), then korvessan_graphic. "
    "Transitions and effects: copy to copyTo and use them like your own. Sounds and music: korvessan_import the "
    "path, then place it. Look: propose it with korvessan_make_look fromLUT: <look>. Stills show what it looks "
    "like.";

}  // namespace

// Turns a path from a call into one inside the film, or throws. A relative path starts at the
// film's Editor folder, but anything in the film is accepted: for a film at /f, "Graphics/a"
// becomes /f/Editor/Graphics/a and "../x" becomes /f/x, while "../../x" becomes /x and is refused.
fs::path StyleTools::workingFile(const std::string& path, const fs::path& film) {
  // Made once up front, so a path that is missing, outside the film or unreadable is refused in
  // the same words.
  const KorvessanError refused =
      invalid(path + " isn't in your working folder. Give a path like Graphics/lower-third.");
  std::error_code ec;
  const fs::path filmFolder = fs::absolute(film, ec).lexically_normal();
  if (ec) throw refused;
  const fs::path working = (filmFolder / "Editor").lexically_normal();
  const fs::path named = (path.starts_with("/") ? fs::path(path) : working / path).lexically_normal();
  // Existence is checked before the links are followed, as `canonical` fails on a path that isn't
  // there.
  if (!within(named, filmFolder) || !fs::exists(named, ec)) throw refused;
  // Through a link the name may lead anywhere: what it reaches must be in the film too.
  const fs::path realFilm = fs::canonical(filmFolder, ec);
  if (ec) throw refused;
  // Both sides are resolved, since the film itself may be reached through a link: if /a links to
  // /b, a file in /a/film resolves into /b/film and would never match the unresolved folder.
  const fs::path real = fs::canonical(named, ec);
  if (ec || !within(real, realFilm)) throw refused;
  return named;
}

// An empty result means the name isn't one of this family's, which is different from a failure:
// those are thrown.
std::optional<ToolResponse> StyleTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_styles") return list();
  if (name == "korvessan_style") return read(arguments);
  if (name == "korvessan_save_style") return save(arguments);
  return std::nullopt;
}

ToolResponse StyleTools::list() {
  const fs::path folder = LibraryFolders::stylesFolder();
  const Brief brief = store().brief().brief();
  JSONValue styles = JSONValue::array();
  for (const Style& style : StyleLibrary::list(folder)) {
    JSONValue layouts = JSONValue::array();
    // A layout is used by its name, so one without a name is of no use in the list.
    for (const FrameLayout& layout : style.layouts())
      if (layout.name) layouts.push_back(*layout.name);
    const std::string holds = style.contents.line();
    styles.push_back(JSONValue{{"id", style.id},
                               {"name", style.name},
                               {"summary", style.summary},
                               {"rules", style.rules().size()},
                               {"layouts", std::move(layouts)},
                               {"holds", holds.empty() ? std::string("words only") : holds},
                               {"thisFilm", brief.style == style.id}});
  }
  const Style house = StyleLibrary::house(folder);
  const std::optional<Style> own = store().brief().style();
  // thisFilm has two shapes in this answer: a boolean in each listed style, and here the id and
  // name of the film's style, or null when it has none.
  JSONValue answer{{"styles", std::move(styles)},
                   {"folder", folder.string()},
                   {"house",
                    {{"id", house.id},
                     {"name", house.name},
                     {"rules", house.rules().size()},
                     {"note", "Under every film. Where a film's style says otherwise, the style wins."}}},
                   {"thisFilm", own ? JSONValue{{"id", own->id}, {"name", own->name}} : JSONValue()}};
  return ToolResponse{std::move(answer), {}, {}};
}

// There are two kinds of reading. Without an id, or with the id of the film's own style, the
// answer is what the film follows, with the house style merged in. Any other id shows that style
// on its own.
ToolResponse StyleTools::read(const JSONValue& arguments) {
  const bool stills = json::member(arguments, "stills") == JSONValue(true);
  const fs::path folder = LibraryFolders::stylesFolder();
  if (std::optional<std::string> id = json::asString(json::member(arguments, "id"))) {
    const Brief brief = store().brief().brief();
    if (brief.style != *id) {
      if (*id == StyleLibrary::houseID)
        return ToolResponse{styleJSON(AppliedStyle{StyleLibrary::house(folder), std::nullopt}, true), {}, {}};
      // The id comes from the call and is about to name a folder, so it is checked before a path
      // is made from it.
      if (!StyleLibrary::isSafe(*id)) throw noStyle(*id);
      fs::path styleFolder;
      try {
        styleFolder = StyleLibrary::folder(*id, folder);
      } catch (const KorvessanError&) {
        throw noStyle(*id);
      }
      // Outside the try block, so a style that is found but can't be read reports its own error
      // instead of seeming not to exist.
      Style style = StyleLibrary::read(styleFolder);
      return styleResponse(AppliedStyle{StyleLibrary::house(folder), std::move(style)}, true, stills);
    }
  }
  return styleResponse(AppliedStyle{StyleLibrary::house(folder), store().brief().style()}, false, stills);
}

// `only` decides whether rules, layouts and moves come from the shown style alone or from the
// house style and film's style together. The other parts, such as values, examples and sources,
// come from the shown style in both cases: the film's, or the house style when there is none.
JSONValue StyleTools::styleJSON(const AppliedStyle& applied, bool only) {
  const Style& shown = applied.style ? *applied.style : applied.house;
  JSONValue rules = JSONValue::array();
  auto rule = [&](const StyleRule& r, const std::string& styleID, const std::string& styleName) {
    rules.push_back(
        JSONValue{{"id", r.id}, {"area", r.area}, {"text", r.text}, {"from", styleName}, {"styleID", styleID}});
  };
  if (only) {
    for (const StyleRule& r : shown.rules()) rule(r, shown.id, shown.name);
  } else {
    // In the merged list each rule carries the id and name of the style it came from, as the two
    // styles' rules stand side by side.
    for (const AppliedStyle::Rule& r : applied.rules()) rule(r.rule, r.styleID, r.styleName);
  }

  JSONValue values = JSONValue::object();
  if (shown.tokens.is_object()) {
    // Keys left out of values because they have their own field in the answer or only serve the
    // style file. Tokens with name, layouts and colors give values with colors alone. A token that
    // later gets its own field belongs in this set, or it is sent twice.
    static const std::set<std::string> left = {"format",  "name",  "summary", "updatedAt", "rules",
                                               "layouts", "moves", "sources", "examples",  "structure"};
    for (auto it = shown.tokens.begin(); it != shown.tokens.end(); ++it)
      if (!left.count(it.key())) values[it.key()] = it.value();
  }

  JSONValue examples = JSONValue::array();
  for (const StyleExample& e : shown.examples())
    examples.push_back(JSONValue{{"still", (shown.url / e.still).string()},
                                 {"area", e.area},
                                 {"text", e.text},
                                 {"source", e.source ? JSONValue(*e.source) : JSONValue()},
                                 {"at", e.at ? JSONValue(*e.at) : JSONValue()}});

  std::string follows = "One style on its own.";
  if (!only) {
    if (!applied.style) {
      follows = "This film has no style: the house style, the brief and the notes.";
    } else {
      const std::string& n = applied.style->name;
      follows = "The house style, with " + n + " over it. Your notes and the brief come first; where " + n +
                " and the house style disagree, " + n + " wins.";
    }
  }

  // For a style on its own, moves are laid over the standard ones, so the client also sees the
  // numbers that apply where the style sets none.
  return JSONValue{
      {"id", shown.id},
      {"name", shown.name},
      {"summary", shown.summary},
      {"follows", follows},
      {"rules", std::move(rules)},
      {"layouts", encodedOr(only ? shown.layouts() : applied.layouts(), JSONValue::array())},
      {"moves", encodedOr(only ? shown.moves().over(StyleMoves::standard()) : applied.moves(), JSONValue())},
      {"values", std::move(values)},
      {"parts", parts(shown)},
      {"folder", shown.url.string()},
      {"learnedFrom", learnedFrom(shown)},
      {"examples", std::move(examples)},
      {"structure", encodedOr(shown.structure(), JSONValue::array())},
      {"use", useText},
  };
}

ToolResponse StyleTools::styleResponse(const AppliedStyle& applied, bool only, bool stills) {
  ToolResponse response{styleJSON(applied, only), {}, {}};
  if (!stills) return response;
  const Style& shown = applied.style ? *applied.style : applied.house;
  const std::vector<StyleExample> examples = shown.examples();
  // The limit counts examples, not pictures: with ten examples and no file for the second, seven
  // pictures go along. A missing still is skipped here, though its path stays in the JSON.
  for (size_t i = 0; i < examples.size() && i < 8; ++i) {
    const fs::path still = shown.url / examples[i].still;
    std::error_code ec;
    if (fs::is_regular_file(still, ec)) response.imagePaths.push_back(still.string());
  }
  return response;
}

ToolResponse StyleTools::save(const JSONValue& arguments) {
  const fs::path film = store().url();
  std::vector<StyleLibrary::FilePair> files;
  if (const JSONValue& given = json::member(arguments, "files"); given.is_array())
    for (const JSONValue& element : given) {
      const std::optional<std::string> from = json::asString(json::member(element, "from"));
      const std::optional<std::string> to = json::asString(json::member(element, "to"));
      if (!element.is_object() || !from || !to) throw invalid("Each file is {from, to}.");
      files.push_back({workingFile(*from, film), *to});
    }

  const fs::path folder = LibraryFolders::stylesFolder();
  std::optional<JSONValue> tokens;
  // A null counts as not given, leaving the optional empty.
  if (const JSONValue& given = json::member(arguments, "tokens"); !given.is_null()) tokens = given;
  const std::optional<std::string> id = json::asString(json::member(arguments, "id"));

  std::vector<std::string> studies;
  if (const JSONValue& given = json::member(arguments, "studies"); given.is_array())
    for (const JSONValue& element : given)
      if (element.is_string()) studies.push_back(element.get<std::string>());
  // The sources are written back as one whole list, so those the style already has are read first
  // and carried over. A style that can't be read starts with none.
  if (!studies.empty()) {
    std::vector<StyleSource> sources;
    if (id) try {
        sources = StyleLibrary::read(StyleLibrary::folder(*id, folder)).sources();
      } catch (const KorvessanError&) {
        sources.clear();
      }
    for (const std::string& path : studies) {
      const std::optional<VideoStudy> study = VideoStudy::read(workingFile(path, film));
      if (!study)
        throw invalid(path + " has no " + std::string(VideoStudy::fileName) + ". Name a study folder from your job.");
      StyleSource made = StyleSource::fromStudy(*study);
      // Studying a video again replaces its old entry and moves it to the end: sources A and B,
      // with A studied again, become B and the new A.
      std::erase_if(sources, [&](const StyleSource& s) { return sourceKey(s) == sourceKey(made); });
      sources.push_back(std::move(made));
    }
    // Setting a key needs an object, so one is made when no tokens were given and any other kind
    // is refused.
    if (!tokens) tokens = JSONValue::object();
    if (!tokens->is_object()) throw invalid("tokens is an object.");
    (*tokens)["sources"] = encode(sources);
  }

  StyleLibrary::Changes changes;
  changes.id = id;
  changes.name = json::asString(json::member(arguments, "name"));
  changes.summary = json::asString(json::member(arguments, "summary"));
  changes.tokens = std::move(tokens);
  changes.files = std::move(files);
  // The first write. A new style has its id only from here on, so the steps below use `style.id`,
  // never the argument. Each step also assigns the style it gets back, so the answer shows the
  // final state.
  Style style = StyleLibrary::save(changes, folder);

  std::set<std::string> removed;
  if (const JSONValue& given = json::member(arguments, "removeRules"); given.is_array())
    for (const JSONValue& element : given)
      if (element.is_string()) removed.insert(element.get<std::string>());
  if (!removed.empty()) style = StyleLibrary::remove(removed, style.id, folder);

  if (const JSONValue& given = json::member(arguments, "rules"); given.is_array())
    for (const JSONValue& element : given) {
      const std::optional<std::string> text = json::asString(json::member(element, "text"));
      if (!text) throw invalid("Each rule is {area, text}.");
      const std::optional<std::string> area = json::asString(json::member(element, "area"));
      // Each rule gets a fresh id, which is what removeRules takes later.
      StyleRule rule{newID("rule"), StyleRule::areaOf(area.value_or("general")), *text, std::nullopt};
      style = StyleLibrary::keep(rule, style.id, folder);
    }

  // Done after the last rule is kept, so the film picks up the finished style and not one halfway
  // through; a film that uses another style is left alone.
  if (store().brief().brief().style == style.id) store().brief().refreshStyle(folder);

  // The house style goes in with no style over it, so that `styleJSON` shows it and not a copy
  // laid over itself.
  JSONValue answer =
      styleJSON(AppliedStyle{StyleLibrary::house(folder), style.isHouse() ? std::nullopt : std::optional(style)}, true);
  JSONValue missing = JSONValue::array();
  for (const StyleExample& e : style.examples()) {
    std::error_code ec;
    const fs::path still = style.url / e.still;
    // A still that exists but really lies outside the style's folder, through ".." or a link, is
    // reported as missing too. The style stays saved either way; the answer only says what to
    // mend.
    if (!fs::is_regular_file(still, ec) || !within(fs::weakly_canonical(still, ec), fs::weakly_canonical(style.url)))
      missing.push_back(e.still);
  }
  if (!missing.empty()) {
    answer["missingStills"] = std::move(missing);
    answer["fix"] = "Copy these stills in with files, or take them out of examples.";
  }
  return ToolResponse{std::move(answer), {}, {}};
}

}  // namespace korvessan
