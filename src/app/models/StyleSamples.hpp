#pragma once

// Fixed sample styles that previews and snapshot scenes show instead of the
// director's styles folder. Built in memory; nothing here touches the disk.

#include "core/json/Json.hpp"
#include "core/styles/Style.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::StyleSamples {

// The sample folder the samples' urls name; never created here.
const std::filesystem::path& folder();
// The sample house style: two rules, nothing in its folder.
Style house();
// "desk-screen", "desk-talk" and "long-walk", built anew on every call.
std::vector<Style> styles();
// (area, text) pairs as a style.json "rules" list, ids "rule-1", "rule-2", ...
JSONValue rules(const std::vector<std::pair<std::string, std::string>>& pairs);
// The sample house style and the sample with that id, if any.
AppliedStyle applied(const std::optional<std::string>& id);

}  // namespace korvessan::StyleSamples
