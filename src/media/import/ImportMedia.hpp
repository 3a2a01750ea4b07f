#pragma once

// The media side of bringing one file into a film: HDR footage becomes an
// SDR copy and footage that cannot be reached by seeking a seekable copy,
// both in the film's Footage folder; the file (or its copy) is inspected
// into the new asset. The caller stores the asset; a copy whose asset is not
// stored is removed again.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::ImportMedia {

// The file a "path" argument names: a leading "~" is the home folder; the
// path is made absolute and standardised and its symbolic links resolved.
// Throws "file_error" when the file cannot be reached.
std::filesystem::path sourcePath(const std::string& text);

struct Prepared {
  MediaAsset asset;
  // The copy made for the film, when one was.
  std::optional<std::filesystem::path> copy;
};

// Tests for HDR, then (for SDR files) for seeking; makes the copy that is
// needed, refusing a second copy of a source `filmAssets` already has a copy
// of; inspects the file or its copy with thumbnails in `thumbnails`, and sets
// `sdrCopyOf` / `seekableCopyOf`. A failure after the copy was made removes it.
Prepared prepare(const std::filesystem::path& source, const std::filesystem::path& film,
                 const std::optional<std::filesystem::path>& thumbnails,
                 const std::function<std::vector<MediaAsset>()>& filmAssets, std::stop_token stop = {});

// prepare, then `store` with the new asset (reading the film and committing
// it); when `store` throws, the copy is removed and the error passed on.
JSONValue importFile(const std::filesystem::path& source, const std::filesystem::path& film,
                     const std::optional<std::filesystem::path>& thumbnails,
                     const std::function<std::vector<MediaAsset>()>& filmAssets,
                     const std::function<JSONValue(const MediaAsset&)>& store, std::stop_token stop = {});

}  // namespace korvessan::ImportMedia
