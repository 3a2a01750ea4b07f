/*
 * Answers the technique tools by turning JSON arguments into library calls and the results back
 * into JSON. Calls enter through invoke, which picks a handler by tool name; the handlers refuse
 * bad input by throwing KorvessanError. Nothing is cached here: listing, reading and saving each
 * ask for the techniques folder and go to the library again. Saving has a strict order: arguments
 * are gathered, shaders checked, the technique written, and only then its preview rendered.
 * Reading and saving share one JSON form, so a saved technique comes back looking as it would when
 * read.
 */
#include "tools/techniques/TechniqueTools.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "media/techniques/LibraryPreviews.hpp"
#include "tools/styles/StyleTools.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan::TechniqueTools {

namespace {

KorvessanError invalid(const std::string& message) {
  return KorvessanError("invalid_arguments", message);
}

JSONValue memberOrNull(const JSONValue& tokens, const char* key) {
  return json::member(tokens, key);
}

// The short form used in listings: variants are reduced to their names and the source to its
// title. A technique without a string title gets a null learnedFrom, so the key is present either
// way.
JSONValue listed(const Technique& technique) {
  JSONValue variants = JSONValue::array();
  for (const Technique::Variant& v : technique.variants()) variants.push_back(v.name);
  const std::optional<std::string> title = json::asString(json::member(technique.source(), "title"));
  return JSONValue{{"id", technique.id},
                   {"name", technique.name()},
                   {"summary", technique.summary()},
                   {"kind", technique.kind()},
                   {"when", technique.when()},
                   {"needs", technique.needs()},
                   {"variants", std::move(variants)},
                   {"learnedFrom", title ? JSONValue(*title) : JSONValue()}};
}

ToolResponse answer(JSONValue value) {
  ToolResponse response;
  response.value = std::move(value);
  return response;
}

// Two separate arrays keep the director's techniques apart from the built-in cards, which carry no
// id, variants or source here.
ToolResponse list() {
  const fs::path folder = LibraryFolders::techniquesFolder();
  JSONValue techniques = JSONValue::array();
  for (const Technique& technique : TechniqueLibrary::list(folder)) techniques.push_back(listed(technique));
  JSONValue own = JSONValue::array();
  for (const LibraryEntry& card : LibraryCatalog::builtIns())
    own.push_back(JSONValue{{"name", card.name}, {"kind", card.kind}, {"summary", card.summary}, {"use", card.use}});
  return answer(JSONValue{{"techniques", std::move(techniques)},
                          {"korvessansOwn", std::move(own)},
                          {"folder", folder.string()},
                          {"mentions", "A note or the brief can name any of these as @Name."}});
}

ToolResponse read(const JSONValue& arguments) {
  const std::string name = json::requiredString(arguments, "name");
  const fs::path folder = LibraryFolders::techniquesFolder();
  const std::optional<Technique> found = TechniqueLibrary::find(name, folder);
  // The same folder goes to the lookup and to the refusal, so the names offered come from where
  // the search was made.
  if (!found) throw notFound(name, folder);
  return answer(json(*found));
}

// Gives the file's whole text, or nothing when it can't be opened, can't be read or fails the byte
// check. checkShader treats all of these as a missing shader.
std::optional<std::string> utf8Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // A shader is text: bytes that aren't well-formed UTF-8 are no source.
  const std::string text = bytes.str();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    // The first byte tells how many continuation bytes follow: "é" is C3 A9, so C3 gives one. C0
    // and C1 could only start overlong forms and F5 upward lies past the last code point, so they
    // are refused, as is a stray continuation byte.
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return std::nullopt;
    // Stops a cut-off sequence before the loop below reads past the end: in a text of 3 bytes, a
    // C3 at index 2 needs index 3, and 2 + 1 >= 3 refuses it.
    if (i + extra >= text.size()) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    i += extra + 1;
  }
  return text;
}

// The shader a transition or an effect names: among the files being copied
// in, else already in the technique being changed.
void checkShader(const char* key, const std::map<std::string, JSONValue>& fields,
                 const std::optional<Technique>& existing, const std::vector<TechniqueLibrary::FilePair>& files) {
  // A value in the call wins over the stored one, and with neither there is nothing to check.
  // Because the stored value is used as a fallback, changing only the summary of an existing
  // technique still checks its shader again.
  JSONValue value;
  if (auto it = fields.find(key); it != fields.end())
    value = it->second;
  else if (existing)
    value = json::member(existing->tokens, key);
  else
    return;
  const std::optional<std::string> file = json::asString(json::member(value, "file"));
  // Without a file name there is no source to compile, as with a built-in effect.
  if (!file) return;
  std::optional<fs::path> source;
  for (const TechniqueLibrary::FilePair& pair : files)
    if (pair.to == *file) {
      source = pair.from;
      break;
    }
  // The name is joined to the technique's folder only after isSafe accepts it. A file being copied
  // in takes precedence over a stored one of the same name, as it is about to replace it.
  if (!source && existing && StyleLibrary::isSafe(*file)) source = existing->url / *file;
  const std::optional<std::string> text = source ? utf8Text(*source) : std::nullopt;
  if (!text) throw invalid(*file + " isn't among the files, or in the technique.");
  // The results aren't used, so a bad shader can stop the save only by an exception from these
  // checks.
  if (std::string_view(key) == "transition")
    TransitionShader::check(*text, {});
  else
    ShaderEffect::check(*text, {});
}

ToolResponse save(ToolRuntime& runtime, const JSONValue& arguments) {
  const fs::path film = runtime.store().url();
  std::vector<TechniqueLibrary::FilePair> files;
  const JSONValue& given = json::member(arguments, "files");
  // Anything but an array counts as no files, while a malformed element inside an array refuses
  // the call before anything is written.
  if (given.is_array())
    for (const JSONValue& element : given) {
      const std::optional<std::string> from = json::asString(json::member(element, "from"));
      const std::optional<std::string> to = json::asString(json::member(element, "to"));
      if (!element.is_object() || !from || !to) throw invalid("Each file is {from, to}.");
      files.push_back({StyleTools::workingFile(*from, film), *to});
    }

  std::map<std::string, JSONValue> fields;
  for (const char* key :
       {"name", "summary", "kind", "when", "needs", "icon", "transition", "effect", "steps", "variants", "source"}) {
    const JSONValue& value = json::member(arguments, key);
    // A null is treated like a missing key, so sending null doesn't clear a stored field.
    if (!value.is_null()) fields[key] = value;
  }

  const fs::path folder = LibraryFolders::techniquesFolder();
  const std::optional<std::string> id = json::asString(json::member(arguments, "id"));
  std::optional<Technique> existing;
  // The id becomes part of a path, so it is checked before the join. An id that fails leaves
  // existing empty but is still handed to the save.
  if (id && StyleLibrary::isSafe(*id)) {
    try {
      existing = TechniqueLibrary::read(folder / *id);
    } catch (const KorvessanError&) {
      // The save below names the unknown id.
    }
  }

  // Both checks come before the first write, so a refused shader leaves the folder as it was.
  checkShader("transition", fields, existing, files);
  checkShader("effect", fields, existing, files);

  fs::create_directories(folder);
  const Technique saved = TechniqueLibrary::save(id, fields, files, folder);
  JSONValue value = json(saved);

  // The catalog is asked about this one technique alone, to get the card that the preview's
  // subject and path are worked out from.
  const std::vector<LibraryEntry> cards = LibraryCatalog::entries({saved}, {});
  if (!cards.empty() && cards.back().technique)
    if (const std::optional<LibraryPreviews::Subject> subject = LibraryPreviews::subject(cards.back())) {
      const fs::path movie = previewURL(cards.back());
      // The technique is already saved, so a failed preview is reported beside it instead of
      // failing the call. KorvessanError is caught first to use its own message.
      try {
        fs::create_directories(movie.parent_path());
        LibraryPreviews::render(*subject, movie, runtime.usableCache());
        value["preview"] = movie.string();
      } catch (const KorvessanError& e) {
        value["previewProblem"] = e.message();
      } catch (const std::exception& e) {
        value["previewProblem"] = std::string(e.what());
      }
    }
  return answer(std::move(value));
}

// The frame grabber for studied videos isn't part of this copy yet; the
// arguments are still checked, so a wrong call is told what is wrong.
ToolResponse studyFrames(ToolRuntime& runtime, const JSONValue& arguments) {
  const std::string video = json::requiredString(arguments, "video");
  const fs::path filmFolder = fs::absolute(runtime.store().url()).lexically_normal();
  // Normalizing folds ".." away before the prefix test: with the film at /a/film, /a/film/../x.mp4
  // becomes /a/x.mp4 and is refused.
  const fs::path path = fs::absolute(fs::path(video)).lexically_normal();
  const KorvessanError refused = invalid("video is the one in your job, inside this film.");
  std::error_code ec;
  // The added slash makes the prefix end at a folder name, so /a/film2/x.mp4 doesn't pass for
  // /a/film.
  if (!path.string().starts_with(filmFolder.string() + "/") || !fs::is_regular_file(path, ec)) throw refused;
  // Through a link the name may lead anywhere: the video itself must be in the film too.
  const fs::path realFilm = fs::canonical(filmFolder, ec);
  if (ec) throw refused;
  const fs::path real = fs::canonical(path, ec);
  if (ec || !real.string().starts_with(realFilm.string() + "/")) throw refused;
  std::vector<double> times;
  const JSONValue& given = json::member(arguments, "times");
  // Unusable entries are skipped without an error: [-1, "3", 2] leaves [2]. The call is refused
  // only when nothing is left.
  if (given.is_array())
    for (const JSONValue& t : given)
      if (t.is_number() && t.get<double>() >= 0 && times.size() < 24) times.push_back(t.get<double>());
  if (times.empty()) throw invalid("times lists the seconds to look at, like [1.5, 2, 2.5].");
  JSONValue written = JSONValue::array();
  for (const fs::path& frame :
       TutorialStudy::frames(path, times, path.parent_path() / "frames", TutorialStudy::Unreadable::fails))
    written.push_back(frame.string());
  return answer(JSONValue{{"frames", std::move(written)}});
}

}  // namespace

// An empty result means the name belongs to another family, which differs from a refusal: those
// are thrown.
std::optional<ToolResponse> invoke(ToolRuntime& runtime, const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_techniques") return list();
  if (name == "korvessan_technique") return read(arguments);
  if (name == "korvessan_save_technique") return save(runtime, arguments);
  if (name == "korvessan_study_frames") return studyFrames(runtime, arguments);
  return std::nullopt;
}

fs::path previewURL(const LibraryEntry& card) {
  const fs::path folder = KorvessanPaths::caches() / "Library" / ("v" + std::to_string(LibraryPreviews::version));
  if (!card.technique) return folder / (card.id + ".mp4");
  // The cast below is undefined for values outside int64_t, whose limit is about 9.22e18, so the
  // bound sits just under it. Infinite, NaN and oversized times become 0.
  const double updatedAt = card.technique->updatedAt();
  // Only a hand-edited technique.json holds a time no whole number can name.
  const int64_t seconds =
      std::isfinite(updatedAt) && std::fabs(updatedAt) < 9.2e18 ? static_cast<int64_t>(std::trunc(updatedAt)) : 0;
  // The time in the name gives a changed technique a new path: id "wipe" updated at 1700.8 yields
  // wipe-1700.mp4. Two updates within the same second share one path.
  return folder / (card.technique->id + "-" + std::to_string(seconds) + ".mp4");
}

JSONValue json(const Technique& technique) {
  const JSONValue& tokens = technique.tokens;
  const std::string kind = technique.kind();
  JSONValue files = JSONValue::array();
  std::error_code ec;
  // With the error code, a folder that can't be walked ends the loop instead of throwing, so the
  // answer may hold a partial or empty file list.
  for (fs::recursive_directory_iterator it(technique.url, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Folders are left out, and so is the technique's own record, whose contents the answer
    // already carries.
    if (it->is_directory(ec) || it->path().filename() == TechniqueLibrary::file) continue;
    files.push_back(it->path().string());
  }
  std::string use = "Follow the steps with korvessan_edit.";
  // Any kind but a recipe is used through an edit, placed at an edit point for a transition and on
  // a clip otherwise.
  if (kind != "recipe")
    use = "korvessan_edit with {op: \"technique\", name: \"" + technique.name() + "\", " +
          (kind == "transition" ? "editPoint" : "clipID") + ", variant?}.";
  JSONValue value{{"id", technique.id},
                  {"name", technique.name()},
                  {"summary", technique.summary()},
                  {"kind", kind},
                  {"when", technique.when()},
                  {"needs", technique.needs()},
                  {"variants", memberOrNull(tokens, "variants")},
                  {"steps", memberOrNull(tokens, "steps")},
                  {"source", technique.source()},
                  {"folder", technique.url.string()},
                  {"files", std::move(files)},
                  {"use", std::move(use)}};
  // The settings key is added only for the matching kind, so a recipe's answer has neither.
  if (kind == "transition") value["transition"] = memberOrNull(tokens, "transition");
  if (kind == "effect") value["effect"] = memberOrNull(tokens, "effect");
  return value;
}

}  // namespace korvessan::TechniqueTools
