#pragma once

// Shows a film in Korvessan's own application. The program started is always
// our application executable, found by us, with the film folder as one argv
// element: never a desktop opener handed a path the agent chose.

#include <filesystem>
#include <optional>

namespace korvessan::ApplicationLauncher {

// The application executable: KORVESSAN_APP when it names an executable file,
// else "korvessan-app" beside this program; none when neither exists.
std::optional<std::filesystem::path> application();

// Starts the application on the film in a session of its own and does not
// wait for it. Whether it started: false when there is no application or it
// cannot be started, which the log says.
[[nodiscard]] bool open(const std::filesystem::path& film);

}  // namespace korvessan::ApplicationLauncher
