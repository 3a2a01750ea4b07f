/*
 * Lists the library's sounds and images, and brings items into a film as the film's own copies.
 * Listing doesn't touch the film. An import looks for the item among the film's assets by its
 * fromLibrary file name, has copy place and inspect whatever is missing, and then commits the new
 * assets to the store. Songs take their own path, since all their parts come in together. Files
 * reach the disk before the commit, so when a commit throws, the files that call copied are
 * removed again.
 */
#include "tools/library/LibraryTool.hpp"

#include "core/Ids.hpp"
#include "core/json/Coding.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Links are followed, and a folder, a broken link or a failed lookup all count as not there.
bool exists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // A failed file_size returns the largest value, so one unreadable file differs in size from the
  // other; if both fail the sizes agree and error catches it.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  // With both ends given, std::equal also answers false when one file runs out first.
  return std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y), {});
}

std::string absolutePath(const fs::path& p) {
  std::error_code error;
  // The path is tidied as text alone, so the file needn't exist and links aren't resolved:
  // /a/b/../c.wav becomes /a/c.wav.
  fs::path a = fs::absolute(p, error);
  return (error ? p : a).lexically_normal().string();
}

// What was measured, for the editor: no version, and the grid in its compact
// form. A measurement that can't be written as JSON reads as none.
JSONValue measured(const ShelfItem& item, bool beats) {
  if (!item.measured) return nullptr;
  JSONValue value = encode(*item.measured);
  value.erase("version");
  if (item.measured->grid) value["grid"] = item.measured->grid->compact(beats);
  try {
    // Written only to see whether it throws; the text is dropped. One bad measurement then costs
    // its own item's value and not the whole list.
    json::dump(value);
  } catch (const KorvessanError&) {
    return nullptr;
  }
  return value;
}

// Every word must occur somewhere in the text, in any order and also inside longer words: "dr" and
// "neon" match "Neon Drive". No words match everything. The words must already be lowercase, as
// only the text is lowered here.
bool matches(const std::vector<std::string>& words, const std::string& text) {
  std::string lowered = text::lowercased(text);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& word) { return lowered.find(word) != std::string::npos; });
}

// Without a baseEditRevision the call counts on the revision it has just read.
int64_t expectedRevision(const JSONValue& arguments, int64_t read) {
  return json::asInt(json::member(arguments, "baseEditRevision")).value_or(read);
}

// A call without a key gets a fresh one, so two such calls aren't taken for the same request.
std::string idempotencyKey(const JSONValue& arguments) {
  return json::asString(json::member(arguments, "idempotencyKey")).value_or(newUpperUUID());
}

// Used while another exception is being handled, so a failed removal must not throw and hide the
// first error.
void removeQuietly(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
}

int64_t sizeOf(const fs::path& file) {
  std::error_code error;
  auto size = fs::file_size(file, error);
  // -1 is a size no real file has, so a file that can't be measured doesn't match a recorded size.
  return error ? -1 : static_cast<int64_t>(size);
}

// A lost film copy put back where its asset points: given the time the asset
// recorded, so the asset reads as unchanged and plays again.
void keepRecordedTime(const fs::path& file, const MediaAsset& asset) {
  // Rounding down keeps the fraction from going negative: 1700.25 gives 1700 s and 250000000 ns,
  // and -0.5 gives -1 s and 500000000 ns.
  double whole = std::floor(asset.modifiedAt);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // The first entry is the access time, which is left as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(whole);
  times[1].tv_nsec = static_cast<long>(std::lround((asset.modifiedAt - whole) * 1e9));
  // Rounding can reach a whole second: a fraction of 0.9999999999 gives 1000000000 ns, which
  // utimensat refuses, so it is carried into the seconds.
  if (times[1].tv_nsec >= 1000000000L) {
    times[1].tv_sec += 1;
    times[1].tv_nsec -= 1000000000L;
  }
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace

std::optional<ToolResponse> LibraryTool::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_library") return list(arguments);
  return std::nullopt;
}

// Songs come first, each as one item with its parts, then the single items of both shelves. Both
// passes use the same words and kind to narrow the list.
ToolResponse LibraryTool::list(const JSONValue& arguments) {
  std::optional<ShelfItem::Kind> kind;
  if (auto asked = json::asString(json::member(arguments, "kind")))
    kind = enumFromName<ShelfItem::Kind>(*asked);  // anything else lists every kind
  std::vector<std::string> words;
  if (auto query = json::asString(json::member(arguments, "query"))) {
    std::string lowered = text::lowercased(*query);
    // Splits on spaces and drops empty words, so two spaces in a row do no harm. The <= lets an
    // empty query run once, add nothing and stop.
    for (size_t start = 0; start <= lowered.size();) {
      size_t space = lowered.find(' ', start);
      std::string word = lowered.substr(start, space == std::string::npos ? std::string::npos : space - start);
      if (!word.empty()) words.push_back(word);
      if (space == std::string::npos) break;
      start = space + 1;
    }
  }
  const bool beats = json::asBool(json::member(arguments, "beats")).value_or(false);

  const MediaLibrary sounds = MediaLibrary::sounds(), images = MediaLibrary::images();
  JSONValue items = JSONValue::array();
  // Read once and used by both passes, so songs and single sounds come from the same state of the
  // shelf.
  const std::vector<ShelfItem> soundItems = sounds.items();
  if (!kind || *kind == ShelfItem::Kind::music) {
    for (const Song& song : MediaLibrary::songs(soundItems)) {
      // Part names are searched as well, so "drums" finds a song that has such a part.
      std::vector<std::string> texts{song.name, song.summary()};
      if (auto note = song.note()) texts.push_back(*note);
      if (auto source = song.source()) texts.push_back(*source);
      for (const auto& part : song.parts)
        if (part.part) texts.push_back(*part.part);
      std::string joined;
      for (const auto& t : texts) joined += (joined.empty() ? "" : " ") + t;
      if (!matches(words, joined)) continue;
      JSONValue parts = JSONValue::array();
      for (const auto& part : song.parts)
        parts.push_back(JSONValue{{"part", part.part.value_or("")},
                                  {"name", Song::nameOf(song.name, part.part.value_or(""))},
                                  {"file", part.file},
                                  {"summary", part.summary()}});
      // A song's measurement and path are those of its lead part.
      items.push_back(JSONValue{{"name", song.name},
                                {"kind", "music"},
                                {"summary", song.summary()},
                                {"parts", std::move(parts)},
                                {"note", textOrNull(song.note())},
                                {"source", textOrNull(song.source())},
                                {"measured", measured(song.lead(), beats)},
                                {"path", absolutePath(sounds.url(song.lead()))}});
    }
  }
  for (const MediaLibrary& library : {sounds, images}) {
    const std::vector<ShelfItem> shelf = library.shelf == MediaLibrary::Shelf::sounds ? soundItems : images.items();
    for (const auto& item : shelf) {
      // Parts are left out here because the pass above reports them under their song.
      if (item.isPart() || (kind && item.kind != *kind)) continue;
      // The fields are joined with spaces and a query word has none, so a match can't run from one
      // field into the next.
      if (!matches(words,
                   item.name() + " " + item.summary() + " " + item.note.value_or("") + " " + item.source.value_or("")))
        continue;
      items.push_back(JSONValue{{"name", item.name()},
                                {"kind", std::string(enumName(item.kind))},
                                {"summary", item.summary()},
                                {"note", textOrNull(item.note)},
                                {"source", textOrNull(item.source)},
                                {"measured", measured(item, beats)},
                                {"path", absolutePath(library.url(item))}});
    }
  }
  return ToolResponse{JSONValue{{"items", std::move(items)},
                                {"sounds", absolutePath(sounds.folder)},
                                {"images", absolutePath(images.folder)}},
                      {},
                      {}};
}

// Only names the folder; whoever writes there makes it first. The import also uses it as a prefix
// to tell whether an asset's file is one of the film's library copies.
fs::path LibraryTool::filmFolder(const MediaLibrary& library) const {
  return store().url() / "Library" / (library.shelf == MediaLibrary::Shelf::sounds ? "Sounds" : "Images");
}

// Finds a place for the item in the film's folder, reuses an identical file or copies a new one,
// and inspects the result. avoiding holds paths taken earlier in the same call, which film doesn't
// list yet. The returned flag says whether this call wrote the file, and so whether the caller may
// delete it.
LibraryTool::Copy LibraryTool::copy(const ShelfItem& item, const MediaLibrary& library, const Project& film,
                                    const std::vector<std::string>& avoiding) {
  const fs::path source = library.url(item);
  const fs::path folder = filmFolder(library);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) store::throwFileError("make the folder", folder, error.value());

  const std::string stem = item.name();
  // The extension keeps its dot, so "Kick.wav" gives ".wav"; a name without a dot gives an empty
  // one.
  const size_t dot = item.file.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : item.file.substr(dot);
  auto claimedBy = [&](const std::string& path) -> const MediaAsset* {
    for (const auto& a : film.assets)
      if (a.path == path) return &a;
    return nullptr;
  };
  auto avoided = [&](const std::string& path) {
    return std::find(avoiding.begin(), avoiding.end(), path) != avoiding.end();
  };
  const int64_t sourceSize = sizeOf(source);
  fs::path candidate;
  bool found = false;
  const MediaAsset* lost = nullptr;  // the asset whose missing copy this is
  // Names are tried in turn until one fits: with the stem "Kick", that is "Kick.wav", "Kick
  // 2.wav", "Kick 3.wav".
  for (int n = 1;; ++n) {
    candidate = n == 1 ? folder / item.file : folder / (stem + " " + std::to_string(n) + extension);
    const MediaAsset* claimed = claimedBy(candidate.string());
    // symlink_status looks at the link itself, so even a link pointing nowhere counts as a taken
    // name.
    if (fs::exists(fs::symlink_status(candidate, error))) {
      // An identical file is reused only if no asset has it. Two assets on one path would be mixed
      // up later, since the imports recognise an asset by its path.
      if (sameBytes(candidate, source) && !claimed && !avoided(candidate.string())) {
        found = true;
        break;
      }
      continue;
    }
    // A lost copy comes back only as the file its asset recorded.
    if (claimed && claimed->fileSize != sourceSize) continue;
    // Null when the name was simply free.
    lost = claimed;
    break;
  }
  if (!found) {
    // Without options copy_file refuses to overwrite, so a file that appeared since the check
    // raises an error and isn't replaced.
    fs::copy_file(source, candidate, error);
    if (error) store::throwFileError("copy", source, error.value());
    if (lost) keepRecordedTime(candidate, *lost);
  }
  try {
    // The film's copy is inspected, not the library's file, because the asset has to describe the
    // file it plays.
    MediaAsset asset = MediaInspector::inspect(candidate, cacheDirectory() / "Thumbnails");
    asset.name = item.file;
    // Later imports recognise the item by this file name, so it must stay the shelf's name even
    // when the copy got a number.
    asset.fromLibrary = item.file;
    return Copy{std::move(asset), !found};
  } catch (...) {
    // A reused file was there before the call and stays.
    if (!found) removeQuietly(candidate);
    throw;
  }
}

// Songs are looked up first, so a name that findSong knows brings the whole song. Any other item
// is answered from the film if its file is there, put back if the file is lost, and copied in as a
// new asset otherwise.
ToolResponse LibraryTool::importFromLibrary(const std::string& name, const JSONValue& arguments) {
  if (auto song = MediaLibrary::findSong(name)) return importSong(song->first, song->second, arguments);
  auto found = MediaLibrary::find(name);
  if (!found)
    throw KorvessanError("library_item_not_found",
                         "There’s no " + name + " in the library. korvessan_library lists what’s there.");
  const auto& [library, item] = *found;
  Project film = store().read();
  // An asset whose file is on disk answers at once, without a commit, so importing twice doesn't
  // add a second one.
  for (const auto& asset : film.assets) {
    if (asset.fromLibrary != item.file) continue;
    if (exists(asset.path))
      return ToolResponse{
          JSONValue{{"asset", encode(asset)}, {"editRevision", film.editRevision}, {"alreadyIn", true}}, {}, {}};
  }
  // An asset whose film copy is gone gets its file back where it was, inside
  // the film's own library folder, and answers as already in.
  const std::string folder = (filmFolder(library) / "").string();
  for (const auto& asset : film.assets) {
    // The size must be the one the asset recorded; if the library's file has changed size, the
    // loop passes on and the item comes in as a new copy.
    if (asset.fromLibrary != item.file || !fs::path(asset.path).lexically_normal().string().starts_with(folder) ||
        asset.fileSize != sizeOf(library.url(item)))
      continue;
    std::error_code error;
    fs::create_directories(filmFolder(library), error);
    // skip_existing leaves alone a file that turned up at the path in the meantime.
    fs::copy_file(library.url(item), asset.path, fs::copy_options::skip_existing, error);
    if (error) store::throwFileError("copy", library.url(item), error.value());
    keepRecordedTime(asset.path, asset);
    return ToolResponse{
        JSONValue{{"asset", encode(asset)}, {"editRevision", film.editRevision}, {"alreadyIn", true}}, {}, {}};
  }

  Copy made = copy(item, library, film, {});
  try {
    beginCommit();
    Project committed = store().addAsset(made.asset, false, std::nullopt, std::nullopt,
                                         expectedRevision(arguments, film.editRevision), idempotencyKey(arguments));
    // Answers with the asset as the committed film holds it, found by path; the local one serves
    // if none has that path.
    const MediaAsset* stored = &made.asset;
    for (const auto& asset : committed.assets)
      if (asset.path == made.asset.path) {
        stored = &asset;
        break;
      }
    return ToolResponse{JSONValue{{"asset", encode(*stored)}, {"editRevision", committed.editRevision}}, {}, {}};
  } catch (...) {
    // Only a file this call wrote is removed.
    if (made.copied) removeQuietly(made.asset.path);
    throw;
  }
}

// Brings in every part the film lacks, whichever part was asked for; asked only decides which
// asset the answer puts forward.
ToolResponse LibraryTool::importSong(const Song& song, const std::optional<ShelfItem>& asked,
                                     const JSONValue& arguments) {
  Project film = store().read();
  const MediaLibrary sounds = MediaLibrary::sounds();
  std::map<std::string, std::optional<std::string>> inFilm;  // asset id → its part
  std::vector<MediaAsset> added;
  std::vector<std::string> copiedFiles, newPaths;
  for (const auto& part : song.parts) {
    auto present = std::find_if(film.assets.begin(), film.assets.end(),
                                [&](const MediaAsset& a) { return a.fromLibrary == part.file && exists(a.path); });
    if (present != film.assets.end()) {
      inFilm[present->id] = part.part;
      continue;
    }
    // newPaths tells copy which files this call's earlier parts hold, so two parts don't end up
    // sharing one.
    Copy made = copy(part, sounds, film, newPaths);
    made.asset.name = Song::nameOf(song.name, part.part.value_or(""));
    made.asset.song = song.name;
    made.asset.part = part.part;
    // Every new asset's path goes here, but only files written by this call go into copiedFiles,
    // the list a failed commit deletes.
    newPaths.push_back(made.asset.path);
    if (made.copied) copiedFiles.push_back(made.asset.path);
    added.push_back(std::move(made.asset));
  }

  // Parts already in the film may lack this song's labels. That alone is reason enough to commit;
  // with nothing added and nothing to relabel, the film keeps its revision.
  bool relabel = false;
  for (const auto& asset : film.assets)
    if (auto found = inFilm.find(asset.id); found != inFilm.end())
      relabel = relabel || asset.song != song.name || asset.part != found->second;
  Project answered = film;
  if (!added.empty() || relabel) {
    try {
      beginCommit();
      std::string request = json::dump(JSONValue{{"operation", "import"}, {"library", song.name}});
      // One update carries all parts and labels, so the song doesn't arrive spread over several
      // revisions.
      answered = store().update(expectedRevision(arguments, film.editRevision), idempotencyKey(arguments), request,
                                "Imported " + song.name, [&](Project& p) {
                                  // The labels go onto the project the store hands in, matched by
                                  // asset ID, since film is only the copy read earlier.
                                  for (auto& asset : p.assets)
                                    if (auto found = inFilm.find(asset.id); found != inFilm.end()) {
                                      asset.song = song.name;
                                      asset.part = found->second;
                                    }
                                  for (const auto& asset : added) {
                                    // When copy put back a lost file, the film already has an
                                    // asset at that path and must not get a second one.
                                    bool there = std::any_of(p.assets.begin(), p.assets.end(),
                                                             [&](const MediaAsset& a) { return a.path == asset.path; });
                                    if (!there) p.assets.push_back(asset);
                                  }
                                });
    } catch (...) {
      for (const auto& file : copiedFiles) removeQuietly(file);
      throw;
    }
  }

  std::set<std::string> files;
  for (const auto& part : song.parts) files.insert(part.file);
  JSONValue parts = JSONValue::array();
  const MediaAsset* first = nullptr;
  const MediaAsset* chosen = nullptr;
  const std::string& wanted = asked ? asked->file : song.lead().file;
  for (const auto& asset : answered.assets) {
    // The song's label isn't enough: the asset must also come from one of the song's present
    // files.
    if (asset.song != song.name || !asset.fromLibrary || !files.count(*asset.fromLibrary)) continue;
    parts.push_back(JSONValue{{"part", asset.part.value_or("")}, {"assetID", asset.id}});
    if (!first) first = &asset;
    if (!chosen && *asset.fromLibrary == wanted) chosen = &asset;
  }
  JSONValue value{{"song", song.name}, {"editRevision", answered.editRevision}, {"parts", std::move(parts)}};
  // If the wanted part isn't among them the first one found stands in; with none at all the answer
  // has no asset.
  if (!chosen) chosen = first;
  if (chosen) value["asset"] = encode(*chosen);
  // Also set when the call only changed labels, since no file was brought in.
  if (added.empty()) value["alreadyIn"] = true;
  return ToolResponse{std::move(value), {}, {}};
}

}  // namespace korvessan
