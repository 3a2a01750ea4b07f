// korvessan_capabilities, korvessan_inspect and korvessan_import.

#include "tools/film/FilmTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/import/ImportMedia.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/library/LibraryTool.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <string>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

std::optional<std::string_view> optionalID(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

}  // namespace

std::optional<ToolResponse> FilmTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_capabilities") return capabilities(a);
  if (name == "korvessan_inspect") return inspect(a);
  if (name == "korvessan_import") return importMedia(a);
  return std::nullopt;
}

ToolResponse FilmTools::capabilities(const JSONValue&) {
  JSONValue tools = JSONValue::array();
  for (const auto& definition : ToolCatalog::definitions())
    tools.push_back(JSONValue{{"name", definition.name}, {"does", ToolRuntime::toolSummary(definition.description)}});
  std::string model = SharedSettings::whisperModel();
  JSONValue value{
      {"version", "0.2.0"},
      // No compositor is built into this copy, so there is no device to name.
      {"gpu", "unavailable"},
      {"transcription", LocalTranscriber::availability("en-US")},
      {"whisper", WhisperTranscriber::availability(model)},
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

ToolResponse FilmTools::inspect(const JSONValue& arguments) {
  // A revision past 64 bits is refused, not read as none (the film as it is now).
  auto revision = optionalInt(arguments, "revision");
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  Project project = store_->read(revision);
  const Sequence& chosen = project.sequence(optionalID(sequenceID));

  JSONValue document = encode(project);
  JSONValue summaries = JSONValue::array();
  for (const auto& sequence : project.sequences)
    summaries.push_back(JSONValue{{"id", sequence.id},
                                  {"name", sequence.name},
                                  {"durationSeconds", sequence.duration().seconds()},
                                  {"clips", sequence.clips.size()}});
  document["sequences"] = std::move(summaries);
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

ToolResponse FilmTools::importMedia(const JSONValue& arguments) {
  if (auto name = json::asString(json::member(arguments, "library")))
    return LibraryTool(runtime_).importFromLibrary(*name, arguments);
  std::string given = json::requiredString(arguments, "path");
  // "~" is the home folder; a relative path is taken from the current folder.
  fs::path source = ToolPaths::resolveFromHere(given);
  // A file that is an item of the director's library comes in as that item:
  // the film keeps its own copy, and it isn't footage. Any other file in a
  // library's folder is footage like any other.
  if (std::optional<MediaLibrary> library = MediaLibrary::holding(source))
    for (const ShelfItem& item : library->items())
      if (ToolPaths::resolved(library->url(item).lexically_normal()) == source)
        return LibraryTool(runtime_).importFromLibrary(item.file, arguments);
  // Fully resolved now; a file that can't be reached is refused here.
  source = ImportMedia::sourcePath(source.string());

  // The commit's outcome is kept out of the store step: what comes after the
  // commit must never remove the copy the film now points at.
  std::optional<Project> committed;
  MediaAsset stored;
  auto storeAsset = [&](const MediaAsset& asset) -> JSONValue {
    Project film = store_->read();
    bool append = json::asBool(json::member(arguments, "append")).value_or(false);
    auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
    std::optional<FrameRate> rate;
    if (auto fps = json::asDouble(json::member(arguments, "frameRate"))) rate = FrameRate::nearest(*fps);
    int64_t base = json::asInt(json::member(arguments, "baseEditRevision")).value_or(film.editRevision);
    std::string key = json::asString(json::member(arguments, "idempotencyKey")).value_or(newID("k").substr(2));
    beginCommit();
    committed = store_->addAsset(asset, append, sequenceID, rate, base, key);
    stored = asset;
    return JSONValue();
  };
  try {
    ImportMedia::importFile(
        source, store_->url(), cacheDirectory() / "Thumbnails", [&] { return store_->read().assets; }, storeAsset,
        CallContext::current().stop);
  } catch (const KorvessanError& error) {
    if (error.code() == "cancelled" && CallContext::current().cancelled()) throw CancellationError();
    throw;
  }

  const MediaAsset* found = nullptr;
  for (const auto& asset : committed->assets)
    if (asset.path == stored.path) {
      found = &asset;
      break;
    }
  if (!found) found = &committed->asset(stored.id);
  // Answered with an asset an earlier call brought in: this call's thumbnail
  // belongs to no asset.
  if (found->id != stored.id && stored.thumbnailPath && found->thumbnailPath != stored.thumbnailPath)
    copyfiles::removeQuietly(*stored.thumbnailPath);
  return ToolResponse{JSONValue{{"asset", encode(*found)}, {"editRevision", committed->editRevision}}, {}, {}};
}

}  // namespace korvessan
