#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace korvessan {

struct DirectingState;

// The film's step between speed and quality, stored as its raw name.
class FilmQuality {
public:
  enum Value { fastest, faster, balanced, best };

  constexpr FilmQuality(Value v = balanced) : value_(v) {}
  constexpr operator Value() const { return value_; }

  static const std::array<FilmQuality, 4> allCases;

  std::string_view rawValue() const { return enumName(*this); }
  std::string_view label() const;   // "Fastest" ...
  std::string_view detail() const;  // the sentence the settings show

  // The quality that routes and prices made items: this thread's override,
  // else the film's choice (`state` may be null), else balanced.
  static FilmQuality forMade(const DirectingState* state);
  static FilmQuality forMade(const std::optional<DirectingState>& state);

private:
  Value value_;
};

inline constexpr std::array<FilmQuality, 4> FilmQuality::allCases = {FilmQuality::fastest, FilmQuality::faster,
                                                                     FilmQuality::balanced, FilmQuality::best};

template <>
struct EnumNames<FilmQuality> {
  static constexpr std::pair<FilmQuality, std::string_view> names[] = {{FilmQuality::fastest, "fastest"},
                                                                       {FilmQuality::faster, "faster"},
                                                                       {FilmQuality::balanced, "balanced"},
                                                                       {FilmQuality::best, "best"}};
};

inline void feed(HashFeed& h, FilmQuality q) {
  h.raw(static_cast<uint64_t>(FilmQuality::Value(q)));
}

// The film's quality from the directing state's choice: balanced when the
// director never chose one (what `DirectingState::speedAndQuality` answers).
inline FilmQuality speedAndQuality(const std::optional<FilmQuality>& chosen) {
  return chosen.value_or(FilmQuality::balanced);
}

}  // namespace korvessan
