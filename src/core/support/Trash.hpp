#pragma once

// The one freedesktop trash mover: an item goes to the home trash
// ($XDG_DATA_HOME/Trash) when it lives on the same filesystem, else to its
// volume's ".Trash-<uid>", with an "info/<name>.trashinfo" beside it so file
// managers can put it back. A clash of names takes the next free name.

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::Trash {

// Moves `item` (not following a final link) to the trash; answers where it
// went, or none when no trash takes it (the item then stays where it was).
std::optional<std::filesystem::path> move(const std::filesystem::path& item);
// The same, and when no trash takes it, `why` says what stopped it, in the
// system's words ("Permission denied").
std::optional<std::filesystem::path> move(const std::filesystem::path& item, std::string& why);
// The same, or a `file_error` whose message names the item and why it stayed.
std::filesystem::path moveOrFail(const std::filesystem::path& item);

// The bytes of a path percent-encoded for a trash info file ("/" kept).
std::string percentEncoded(const std::string& path);

}  // namespace korvessan::Trash
