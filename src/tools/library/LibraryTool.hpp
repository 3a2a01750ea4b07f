#pragma once

// The library family: korvessan_library lists the director's sounds, images
// and songs in parts with what was measured of them, and the import of a
// library item (or a whole song) into the film, which korvessan_import calls.

#include "core/model/LibraryFolders.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Project.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class LibraryTool : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_library; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // A song (or one of its parts) by name brings every part; else one sound
  // or image. An item already in the film answers its asset, `alreadyIn`.
  ToolResponse importFromLibrary(const std::string& name, const JSONValue& arguments);
  // Every part of the song into the film in one revision; the asked part's
  // asset answers first.
  ToolResponse importSong(const Song& song, const std::optional<ShelfItem>& asked, const JSONValue& arguments);

  struct Copy {
    MediaAsset asset;
    bool copied = false;  // a new file was made (not one found already there)
  };
  // The item's film copy in Library/Sounds or Library/Images, inspected: an
  // identical file no asset uses (and not in `avoiding`) is taken as it is,
  // else the first free name ("Logo 2.png").
  Copy copy(const ShelfItem& item, const MediaLibrary& library, const Project& film,
            const std::vector<std::string>& avoiding);

private:
  ToolResponse list(const JSONValue& arguments);
  std::filesystem::path filmFolder(const MediaLibrary& library) const;
};

}  // namespace korvessan
