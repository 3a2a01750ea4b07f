#include "app/kit/AgentIcons.hpp"

#include "core/support/Resources.hpp"

#include <QImageReader>
#include <QUrl>

#include <map>

namespace korvessan::AgentIcons {

std::optional<std::filesystem::path> find(EditorProgram program, const std::filesystem::path& resources) {
  const char* name = program == EditorProgram::claudeCode ? "AgentClaudeCode.png"
                     : program == EditorProgram::codex    ? "AgentCodex.png"
                                                          : nullptr;
  if (!name) return std::nullopt;
  for (const auto& candidate : {resources / name, resources / "Agents" / name}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    QImageReader reader(QString::fromStdString(candidate.string()));
    if (reader.canRead()) return candidate;
  }
  return std::nullopt;
}

QString source(const QString& program) {
  static const std::map<EditorProgram::Value, QString> found = [] {
    std::map<EditorProgram::Value, QString> out;
    const auto folder = Resources::folder();
    if (!folder) return out;
    for (EditorProgram p : EditorProgram::allCases)
      if (const auto file = find(p, *folder))
        out[p] = QUrl::fromLocalFile(QString::fromStdString(file->string())).toString();
    return out;
  }();
  const auto p = EditorProgram::fromRaw(program.toStdString());
  if (!p) return {};
  const auto at = found.find(*p);
  return at == found.end() ? QString() : at->second;
}

}  // namespace korvessan::AgentIcons
