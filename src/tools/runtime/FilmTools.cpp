// korvessan_capabilities, korvessan_inspect and korvessan_import.

#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/SpeechEngines.hpp"
#include "tools/runtime/ToolPaths.hpp"
#include "tools/runtime/ToolRuntime.hpp"
#include "tools/runtime/UnbuiltTools.hpp"

#include <string>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// The view points into the caller's string, so that string must outlive every use of the result.
std::optional<std::string_view> optionalID(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

// Length in bytes of a UTF-8 character, told from its first byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0
// gives 4. A continuation byte such as 0x80 would give 2, so a walk has to begin on a first byte.
size_t characterLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The first sentence of a description, held to 200 characters (code points,
// so a cut never splits one).
std::string summary(const std::string& description) {
  std::string text = description;
  // "Reads it. Then more." becomes "Reads it.": the cut falls before the period found, which is
  // then put back. A text without a period and space is kept whole.
  if (size_t stop = description.find(". "); stop != std::string::npos) text = description.substr(0, stop) + ".";
  size_t count = 0, cut = 0;
  for (size_t i = 0; i < text.size(); i += characterLength(static_cast<unsigned char>(text[i]))) {
    // Remembers the byte where the 200th character begins, so that 199 characters and the ellipsis
    // make 200. A text of 201 characters is cut to that; one of exactly 200 is returned whole.
    if (count == 199) cut = i;
    ++count;
  }
  if (count <= 200) return text;
  return text.substr(0, cut) + "…";
}

}  // namespace

std::string ToolRuntime::toolSummary(const std::string& description) { return summary(description); }

// Answers without the arguments or the film's store: the tool list comes from the catalog, cut by
// summary, and the rest from shared settings, the speech engines and fixed text.
ToolResponse ToolRuntime::capabilities(const JSONValue&) {
  JSONValue tools = JSONValue::array();
  for (const auto& definition : ToolCatalog::definitions())
    tools.push_back(JSONValue{{"name", definition.name}, {"does", summary(definition.description)}});
  std::string model = SharedSettings::whisperModel();
  JSONValue value{
      {"version", "0.2.0"},
      // No compositor is built into this copy, so there is no device to name.
      {"gpu", "unavailable"},
      {"transcription", SpeechEngines::localAvailability("en-US")},
      {"whisper", SpeechEngines::whisperAvailability(model)},
      {"transcriptionEngine", std::string(transcriptionEngineName(SharedSettings::transcriptionEngine()))},
      {"tools", std::move(tools)},
      {"timeContract",
       "Canonical media times are {value,timescale}; ranges are half-open. Convenience start/end parameters use "
       "seconds. Comments and renders pin editRevision. Text editing deletes existing timed words; it does not "
       "synthesize speech."},
      {"feedbackLoop",
       "Read korvessan_feedback at the beginning of each user-requested revision. Saving a comment does not wake the "
       "external agent."},
  };
  return ToolResponse{std::move(value), {}, {}};
}

ToolResponse ToolRuntime::inspect(const JSONValue& arguments) {
  auto revision = json::asInt(json::member(arguments, "revision"));
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  // This one read supplies the project, the chosen sequence and the summaries, so they all
  // describe the same revision.
  Project project = store_->read(revision);
  const Sequence& chosen = project.sequence(optionalID(sequenceID));

  JSONValue document = encode(project);
  JSONValue summaries = JSONValue::array();
  for (const auto& sequence : project.sequences)
    summaries.push_back(JSONValue{{"id", sequence.id},
                                  {"name", sequence.name},
                                  {"durationSeconds", sequence.duration().seconds()},
                                  {"clips", sequence.clips.size()}});
  // Takes the place of the fully encoded sequences, leaving id, name, length and clip count for
  // each; only the chosen sequence is sent whole, under its own key.
  document["sequences"] = std::move(summaries);
  // Bookmarks are dropped from the encoded document alone; the project read from the store keeps
  // them.
  if (document["assets"].is_array())
    for (auto& asset : document["assets"]) asset.erase("bookmark");

  JSONValue value{{"project", std::move(document)},
                  {"sequence", encode(chosen)},
                  {"durationSeconds", chosen.duration().seconds()},
                  {"projectPath", store_->url().string()}};
  // Read last, so the cursor is never older than the film shown.
  value["eventCursor"] = store_->eventCursor();
  return ToolResponse{std::move(value), {}, {}};
}

ToolResponse ToolRuntime::importMedia(const JSONValue& arguments) {
  // Tested before the path is read, so a call that names a library gets this refusal whatever its
  // path says.
  if (json::asString(json::member(arguments, "library")))
    throw UnbuiltTools::missing("korvessan_import", UnbuiltTools::libraryImport);
  std::string given = json::requiredString(arguments, "path");
  fs::path source = ToolPaths::resolve(given, "invalid_path", "Give the file’s full path (or start it with ~/).");
  if (auto library = MediaLibrary::holding(source)) {
    std::error_code error;
    // With the error_code form a missing file counts as not regular instead of throwing, so a
    // library path with no file behind it goes on to the last refusal below.
    if (fs::is_regular_file(source, error)) throw UnbuiltTools::missing("korvessan_import", UnbuiltTools::libraryImport);
  }
  // Reading the file (its streams, whether it is HDR, whether every frame can
  // be started on) is the media inspector's; nothing is committed without it.
  throw UnbuiltTools::missing("korvessan_import", UnbuiltTools::mediaInspector);
}

}  // namespace korvessan
