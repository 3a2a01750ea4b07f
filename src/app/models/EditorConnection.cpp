/*
 * Finds the companion program, builds the text that registers it with an editor, and shows the
 * configuration in an alert whose buttons copy it or a command. The overloads without a path fill
 * in companionPath; those with one work on what they are given. The desktop pointer is shared by
 * the whole program, is null until setDesktop and isn't owned here.
 */
#include "app/models/EditorConnection.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "editor/jobs/EditorJobs.hpp"

#include <QCoreApplication>

#include <unistd.h>

namespace korvessan::EditorConnection {

std::filesystem::path companionPath() {
  if (auto found = EditorJobs::helperPath()) return *found;
  // applicationDirPath needs an application object; without one the path is relative to the
  // working directory.
  const auto folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString() : ".";
  return std::filesystem::path(folder) / "korvessan";
}

bool isBundled() {
  std::error_code ec;
  const auto path = companionPath();
  // A folder can pass the X_OK test as well, so both checks are needed.
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string shellQuoted(const std::string& path) {
  // These characters can keep a meaning inside double quotes, so a path with one goes into single
  // quotes, where only the apostrophe needs care: /a$b/it's becomes '/a$b/it'\''s'.
  if (path.find_first_of("\"$`\\!") == std::string::npos) return "\"" + path + "\"";
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string claudeCommand(const std::filesystem::path& companion) {
  // What follows the "--" is the command to launch, so "mcp" goes to the companion as its
  // argument.
  return "claude mcp add korvessan -- " + shellQuoted(companion.string()) + " mcp";
}

std::string codexCommand(const std::filesystem::path& companion) {
  return "codex mcp add korvessan -- " + shellQuoted(companion.string()) + " mcp";
}

std::string mcpConfig(const std::filesystem::path& companion) {
  std::string escaped;
  // A bare backslash or quote would break the JSON string: a"b is written a\"b.
  for (char c : companion.string()) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else
      escaped += c;
  }
  return "{\n"
         "  \"mcpServers\": {\n"
         "    \"korvessan\": {\n"
         "      \"command\": \"" +
         escaped +
         "\",\n"
         "      \"args\": [\"mcp\"]\n"
         "    }\n"
         "  }\n"
         "}";
}

std::string claudeCommand() {
  return claudeCommand(companionPath());
}
std::string codexCommand() {
  return codexCommand(companionPath());
}
std::string mcpConfig() {
  return mcpConfig(companionPath());
}

void presentAlert(PlatformServices& platform) {
  presentAlert(platform, companionPath(), isBundled());
}

namespace {
PlatformServices*& applicationDesktop() {
  static PlatformServices* platform = nullptr;
  return platform;
}
}  // namespace

void setDesktop(PlatformServices* platform) {
  applicationDesktop() = platform;
}

PlatformServices* desktop() {
  return applicationDesktop();
}

PlatformServices* desktop(const FilmModel* film) {
  return film && film->platform ? film->platform : applicationDesktop();
}

void presentAlert(PlatformServices& platform, const std::filesystem::path& companion, bool bundled) {
  AlertRequest alert;
  alert.message = "Connect an editor";
  alert.informative =
      "Your editor is an agent like Claude Code or Codex. Add Korvessan to it as an MCP server, then ask it to open "
      "your film.";
  if (!bundled) alert.informative += std::string("\n\n") + notBundledNote;
  alert.accessory = mcpConfig(companion);
  alert.buttons = {"Copy Configuration", "Copy Claude Code Command", "Done"};
  // The cases follow the order of the buttons above, so the two must change together; "Done"
  // copies nothing.
  switch (platform.alert(alert)) {
    case 0:
      platform.setClipboard(mcpConfig(companion));
      break;
    case 1:
      platform.setClipboard(claudeCommand(companion));
      break;
    default:
      break;
  }
}

}  // namespace korvessan::EditorConnection
