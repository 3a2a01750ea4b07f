/*
 * Gathers what the settings need to know about this computer into one plain value. The read() call
 * takes the processor text once and hands it to two parsers that look lines up by field name;
 * memory, disk, vision model and key facts come from other classes. The parsers work on text
 * passed in, so the same input gives the same answer. The preview() call fills the same struct
 * with constants and asks none of those sources.
 */
#include "app/rooms/settings/MacFacts.hpp"

#include "core/made/Key.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/VisionHelper.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace korvessan {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of the first "<field> : value" line; none when no line names it.
std::optional<std::string_view> field(std::string_view text, std::string_view name) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then lands one past it and
    // the loop stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Only the first colon splits the line, so "model name : A: B" gives "A: B". The result is a
    // view into text, which must outlive it.
    if (trimmed(line.substr(0, colon)) == name) return trimmed(line.substr(colon + 1));
  }
  return std::nullopt;
}

std::string cpuinfo() {
  // procfs files report no size: read to the end.
  std::ifstream in("/proc/cpuinfo", std::ios::binary);
  // With no file the text is empty, so the chip becomes "This computer" and appleSilicon stays
  // false.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string MacFacts::chipFrom(std::string_view info) {
  if (const auto name = field(info, "model name")) return std::string(*name);
  return "This computer";
}

bool MacFacts::appleSiliconFrom(std::string_view machine, std::string_view info) {
  if (machine != "aarch64" && machine != "arm64") return false;
  const auto implementer = field(info, "CPU implementer");
  return implementer && (*implementer == "0x61" || *implementer == "0X61");
}

MacFacts MacFacts::read() {
  MacFacts facts;
  const std::string info = cpuinfo();
  struct utsname names {};
  // If uname fails the machine is empty, which appleSiliconFrom turns down before it looks at the
  // processor text.
  const std::string machine = ::uname(&names) == 0 ? names.machine : "";
  facts.appleSilicon = appleSiliconFrom(machine, info);
  facts.chip = chipFrom(info);
  facts.memory = SharedSettings::physicalMemory();
  facts.freeBytes = VisionHelper::freeBytes();
  facts.volume = VisionHelper::volumeName();
  // Forgetting first finds a package installed since the last look.
  VisionHelper::forget();
  facts.mlxVLM = VisionHelper::python().has_value();
  for (const auto& tier : SharedSettings::lookDetails())
    if (VisionHelper::isDownloaded(tier.repo)) facts.downloaded.insert(tier.id);
  try {
    facts.hasOpenRouterKey = OpenRouter::Key::read().has_value();
  } catch (const std::exception&) {
    facts.hasOpenRouterKey = false;  // an unreadable keyring counts as no key
  }
  return facts;
}

MacFacts MacFacts::preview() {
  MacFacts facts;
  facts.chip = "16-core processor";
  facts.memory = 68'719'476'736;
  facts.appleSilicon = true;
  facts.freeBytes = 521'000'000'000;
  facts.volume = "this computer";
  facts.mlxVLM = true;
  facts.downloaded = {"standard"};
  facts.hasOpenRouterKey = true;
  return facts;
}

}  // namespace korvessan
