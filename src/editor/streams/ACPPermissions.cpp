#include "editor/streams/ACPConversation.hpp"

#include "core/text/Unicode.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace korvessan {

namespace {

using json::member;
namespace fs = std::filesystem;

// The folder's entries that hold the agents' settings, keys and tool-server
// configuration: never written by an agent.
const std::set<std::string_view> agentSettings = {".claude", ".codex", ".gemini", ".env", ".mcp.json", ".korvessan"};

constexpr std::string_view prefix = "mcp__korvessan__";

// The first `korvessan_[a-z][a-z_]*` in a text (ASCII, so a plain scan
// matches exactly what the pattern would; it runs for every tool update).
std::optional<std::string> toolMention(const std::string& text) {
  constexpr std::string_view stem = "korvessan_";
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  for (size_t at = text.find(stem); at != std::string::npos; at = text.find(stem, at + 1)) {
    size_t end = at + stem.size();
    if (end >= text.size() || !lower(text[end])) continue;
    while (end < text.size() && (lower(text[end]) || text[end] == '_')) ++end;
    return text.substr(at, end - at);
  }
  return std::nullopt;
}

// Gemini CLI's memory tool is a think call that writes outside the folder:
// the user's own GEMINI.md, which every later session loads.
const std::set<std::string_view> memoryTools = {"save_memory"};

// The texts a call may carry its tool's name in.
std::vector<std::string_view> namings(const JSONValue& call) {
  std::vector<std::string_view> out;
  for (const JSONValue* part :
       {&member(call, "name"), &member(call, "title"), &member(member(call, "rawInput"), "tool")})
    if (part->is_string()) out.push_back(part->get_ref<const std::string&>());
  return out;
}

std::string textOr(const JSONValue& v, std::string fallback) {
  return v.is_string() ? v.get<std::string>() : std::move(fallback);
}

std::string home() {
  const char* h = std::getenv("HOME");
  return h ? h : "";
}

}  // namespace

const std::set<std::string>& ACPConversation::korvessanTools() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    for (const auto& definition : ToolCatalog::definitions()) out.insert(definition.name);
    return out;
  }();
  return names;
}

bool ACPConversation::isKorvessanTool(std::string_view name) {
  return name.substr(0, prefix.size()) == prefix && korvessanTools().count(std::string(name.substr(prefix.size())));
}

bool ACPConversation::callsKorvessanTool(const JSONValue& call) {
  static const std::string displaySuffix = fmt::format(" ({} MCP Server)", serverName);
  static const std::string qualifiers[] = {fmt::format("mcp__{}__", serverName), fmt::format("{}__", serverName),
                                           fmt::format("{}_", serverName)};
  // The forms an agent names a server's tool by: bare, qualified by the
  // server's name, and the display name.
  const auto names = [&](std::string_view text) {
    std::string_view tool = text;
    for (const std::string& qualifier : qualifiers)
      if (tool.starts_with(qualifier) && korvessanTools().count(std::string(tool.substr(qualifier.size())))) {
        tool.remove_prefix(qualifier.size());
        break;
      }
    if (tool.ends_with(displaySuffix)) tool.remove_suffix(displaySuffix.size());
    return korvessanTools().count(std::string(tool)) > 0;
  };
  // The tool's own name decides when the call carries one; a title is only
  // its description, so a shell command titled as one of ours stays a
  // shell command.
  // Gemini CLI names the server and the tool of an MCP call in its own
  // metadata, and titles the call with the tool's arguments after its name.
  const JSONValue& mcp = member(member(member(call, "_meta"), "gemini-cli"), "mcp");
  if (mcp.is_object()) {
    const JSONValue& server = member(mcp, "server_name");
    const JSONValue& tool = member(mcp, "tool_name");
    return server.is_string() && server.get_ref<const std::string&>() == std::string_view(serverName) &&
           tool.is_string() && korvessanTools().count(tool.get_ref<const std::string&>()) > 0;
  }
  std::vector<std::string_view> own;
  for (const JSONValue* part : {&member(call, "name"), &member(member(call, "rawInput"), "tool")})
    if (part->is_string()) own.push_back(part->get_ref<const std::string&>());
  if (!own.empty()) return std::all_of(own.begin(), own.end(), names);
  const JSONValue& title = member(call, "title");
  return title.is_string() && names(title.get_ref<const std::string&>());
}

JSONValue ACPConversation::merged(const JSONValue& old, const JSONValue& update) {
  if (!old.is_object() || !update.is_object()) return update;
  JSONValue out = old;
  for (const auto& [key, value] : update.items())
    if (!value.is_null()) out[key] = value;
  return out;
}

std::string ACPConversation::name(const JSONValue& call) {
  std::string joined;
  for (const JSONValue* part :
       {&member(call, "name"), &member(call, "title"), &member(member(call, "rawInput"), "tool")}) {
    if (!part->is_string()) continue;
    if (!joined.empty()) joined += ' ';
    joined += part->get_ref<const std::string&>();
  }
  auto found = toolMention(joined);
  if (found) {
    std::string tool = *found;
    while (tool.rfind("korvessan_korvessan_", 0) == 0) tool.erase(0, 10);
    return std::string(prefix) + tool;
  }
  std::string kind = textOr(member(call, "kind"), "");
  if (kind == "read") return "Read";
  if (kind == "edit" || kind == "delete" || kind == "move") return "Edit";
  if (kind == "search") return "Grep";
  if (kind == "execute") return "Bash";
  if (kind == "fetch") return "WebFetch";
  if (member(call, "title").is_string()) return member(call, "title").get<std::string>();
  if (member(call, "kind").is_string()) return kind;
  return "tool";
}

namespace {

// Keys that name files or folders, whatever tool uses them.
bool pathKey(std::string_view key) {
  static const std::set<std::string_view> named = {"destination", "dest",    "target",   "to",      "source",
                                                   "from",        "newpath", "new_path", "oldpath", "old_path"};
  std::string lower = text::lowercased(key);
  for (std::string_view part : {"path", "file", "dir", "folder", "location"})
    if (lower.find(part) != std::string::npos) return true;
  return named.count(lower) > 0;
}

// Every string under a path key, in arrays and nested objects too.
void collectPaths(const JSONValue& value, bool underPathKey, bool globs, std::vector<std::string>& out) {
  if (value.is_string()) {
    if (underPathKey) out.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    for (const auto& element : value) collectPaths(element, underPathKey, globs, out);
  } else if (value.is_object()) {
    for (const auto& [key, element] : value.items())
      collectPaths(element, pathKey(key) || (globs && key == "pattern"), globs, out);
  }
}

}  // namespace

std::vector<std::string> ACPConversation::paths(const JSONValue& call) {
  std::vector<std::string> out;
  const JSONValue& locations = member(call, "locations");
  if (locations.is_array())
    for (const auto& location : locations)
      if (member(location, "path").is_string()) out.push_back(member(location, "path").get<std::string>());
  // A glob's pattern is a path with wildcards: it is confined as one.
  bool globs = false;
  for (std::string_view naming : namings(call))
    if (text::lowercased(naming).find("glob") != std::string::npos) globs = true;
  collectPaths(member(call, "rawInput"), false, globs, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string ACPConversation::resolved(const fs::path& path) {
  // Every link on the way is followed, whether or not the rest exists yet,
  // so a file about to be created (or a dangling link) is judged by where it
  // would really land.
  std::error_code ec;
  fs::path start = path.is_absolute() ? path : fs::absolute(path, ec);
  std::deque<fs::path> queue;
  for (const auto& part : start.lexically_normal()) queue.push_back(part);
  fs::path at = "/";
  int links = 0;
  while (!queue.empty()) {
    fs::path part = queue.front();
    queue.pop_front();
    std::string name = part.string();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") {
      at = at.parent_path();
      continue;
    }
    fs::path next = at / part;
    if (links < 40 && fs::is_symlink(fs::symlink_status(next, ec))) {
      fs::path target = fs::read_symlink(next, ec);
      if (!ec) {
        ++links;
        if (target.is_absolute()) at = "/";
        std::vector<fs::path> parts(target.begin(), target.end());
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) queue.push_front(*it);
        continue;
      }
    }
    at = std::move(next);
  }
  return at.string();
}

bool ACPConversation::looksLikeWeb(const JSONValue& call) {
  std::string text;
  for (const JSONValue* part : {&member(call, "title"), &member(call, "name")}) {
    if (!part->is_string()) continue;
    if (!text.empty()) text += ' ';
    text += part->get_ref<const std::string&>();
  }
  std::string raw;
  try {
    raw = json::dump(member(call, "rawInput"));
  } catch (...) {
  }
  if (!text.empty()) text += ' ';
  text += raw;
  std::string lower = text::lowercased(text);
  for (std::string_view word : {"web", "http", "url", "google", "internet", "online", "browse"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

bool ACPConversation::Permissions::writable(const std::string& path) const {
  std::string root = resolved(folder);
  std::string expanded = path;
  if (expanded.rfind('~', 0) == 0) expanded = home() + expanded.substr(1);
  fs::path target = expanded.rfind('/', 0) == 0 ? fs::path(expanded) : folder / expanded;
  std::string real = resolved(target);
  if (real == root) return true;
  if (real.size() <= root.size() + 1 || real.compare(0, root.size(), root) != 0 || real[root.size()] != '/')
    return false;
  std::string_view rest = std::string_view(real).substr(root.size() + 1);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string_view first = rest.substr(0, rest.find('/'));
  return !agentSettings.count(first);
}

bool ACPConversation::Permissions::allows(const JSONValue& call) const {
  std::string kind = textOr(member(call, "kind"), "other");
  if (kind == "execute" || kind == "fetch" || kind == "switch_mode") return false;
  auto named = paths(call);
  const auto allInside = [&] {
    return std::all_of(named.begin(), named.end(), [&](const std::string& p) { return writable(p); });
  };
  if (kind == "edit" || kind == "delete" || kind == "move") {
    if (named.empty()) return false;
    // The folder itself is the agent's place to work, never a thing to take away.
    if (kind != "edit") {
      std::string root = resolved(folder);
      for (const auto& p : named) {
        std::string expanded = p.rfind('~', 0) == 0 ? home() + p.substr(1) : p;
        if (resolved(expanded.rfind('/', 0) == 0 ? fs::path(expanded) : folder / expanded) == root) return false;
      }
    }
    return allInside();
  }
  if (kind == "read") return true;
  if (kind == "think") {
    auto names = namings(call);
    return std::none_of(names.begin(), names.end(), [](std::string_view n) { return memoryTools.count(n); });
  }
  if (kind == "search") return !looksLikeWeb(call);
  return callsKorvessanTool(call);
}

}  // namespace korvessan
