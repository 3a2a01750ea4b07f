/*
 * Brings one file into a film in three steps that build on each other. A written path becomes a
 * canonical one, that file or a copy made from it is inspected into an asset, and the asset goes
 * to the caller's `store`. Until `store` returns, whatever was written for the asset is removed on
 * failure, first by `prepare` and then by `importFile`.
 */
#include "media/import/ImportMedia.hpp"

#include "core/KorvessanError.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/copies/SDRCopy.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace korvessan::ImportMedia {

namespace fs = std::filesystem;

fs::path sourcePath(const std::string& text) {
  std::string expanded = text;
  // "~/a.mov" with HOME=/home/u becomes "/home/u/a.mov"; "~name/a.mov" is left as written and read
  // as a relative path.
  if (expanded == "~" || expanded.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    expanded = std::string(home ? home : "") + expanded.substr(1);
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(expanded), ec).lexically_normal();
  // `canonical` is skipped after a failed `absolute`, as it would overwrite the first error in
  // `ec`.
  fs::path real = ec ? fs::path() : fs::canonical(absolute, ec);
  if (ec) throw KorvessanError("file_error", fmt::format("Couldn't read {}: {}.", expanded, ec.message()));
  return real;
}

Prepared prepare(const fs::path& source, const fs::path& film, const std::optional<fs::path>& thumbnails,
                 const std::function<std::vector<MediaAsset>()>& filmAssets, std::stop_token stop) {
  enum class Kind { none, sdr, seekable } kind = Kind::none;
  // An HDR file is not tested for seeking; no file gets both copies.
  if (SDRCopy::isHDR(source)) {
    kind = Kind::sdr;
  } else if (SeekableCopy::isNeeded(source)) {
    kind = Kind::seekable;
  }
  Prepared prepared;
  if (kind != Kind::none) {
    // Asked before the copy is made, so a refusal leaves no file behind. The paths are compared as
    // text, so `source` must be spelled as `sourcePath` returns it.
    for (const MediaAsset& asset : filmAssets()) {
      if (asset.sdrCopyOf == source.string() || asset.seekableCopyOf == source.string())
        throw KorvessanError("already_imported",
                             "This file is already in the project, as Korvessan\u2019s copy of it.");
    }
    fs::path folder = MediaAsset::copies(film);
    prepared.copy = kind == Kind::sdr ? SDRCopy::make(source, folder, stop) : SeekableCopy::make(source, folder, stop);
  }
  try {
    prepared.asset = MediaInspector::inspect(prepared.copy ? *prepared.copy : source, thumbnails);
  } catch (...) {
    if (prepared.copy) copyfiles::removeQuietly(*prepared.copy);
    throw;
  }
  // Set after the inspection, whose result replaces the whole asset.
  if (kind == Kind::sdr) prepared.asset.sdrCopyOf = source.string();
  if (kind == Kind::seekable) prepared.asset.seekableCopyOf = source.string();
  return prepared;
}

JSONValue importFile(const fs::path& source, const fs::path& film, const std::optional<fs::path>& thumbnails,
                     const std::function<std::vector<MediaAsset>()>& filmAssets,
                     const std::function<JSONValue(const MediaAsset&)>& store, std::stop_token stop) {
  Prepared prepared = prepare(source, film, thumbnails, filmAssets, std::move(stop));
  try {
    return store(prepared.asset);
  } catch (...) {
    // Nothing of a refused asset stays behind: its copy and its thumbnail.
    if (prepared.copy) copyfiles::removeQuietly(*prepared.copy);
    if (prepared.asset.thumbnailPath) copyfiles::removeQuietly(*prepared.asset.thumbnailPath);
    throw;
  }
}

}  // namespace korvessan::ImportMedia
