#pragma once

// How far looking at one take has come.

#include "core/json/Coding.hpp"

#include <array>

namespace korvessan {

enum class IndexState { waiting, looking, done, failed };

template <>
struct EnumNames<IndexState> {
  static constexpr std::pair<IndexState, std::string_view> names[] = {{IndexState::waiting, "waiting"},
                                                                      {IndexState::looking, "looking"},
                                                                      {IndexState::done, "done"},
                                                                      {IndexState::failed, "failed"}};
};

// Every state, in the order above.
inline constexpr std::array<IndexState, 4> indexStates = {IndexState::waiting, IndexState::looking, IndexState::done,
                                                          IndexState::failed};

}  // namespace korvessan
