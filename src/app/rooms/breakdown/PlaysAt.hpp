#pragma once

// Where a planned shot plays in the script: a short name for the rows it
// covers and the stretch of script time they take. Built once from a script
// so every shot row finds its rows by id without scanning the script.

#include "core/prep/PrepDocuments.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvessan {

class PlaysAt {
public:
  struct Place {
    std::size_t index = 0;  // in the script's row list
    AVRow row;
    double start = 0;  // seconds: the sum of every earlier row's
  };

  PlaysAt() = default;
  explicit PlaysAt(const AVScript& script);

  // The rows' name: the first row's alone unless it is a beat, else the
  // beats' titles ("A, B" or "A to C"); none when no id is known.
  std::optional<std::string> name(const std::vector<std::string>& rowIDs) const;
  // One row's name: its beat's title or body, else its words in quotes, else
  // its kind of sound.
  static std::optional<std::string> name(const AVRow& row);
  // "0:00–0:12 and 0:20–0:30"; empty when no id is known.
  std::string times(const std::vector<std::string>& rowIDs) const;

  const Place* find(const std::string& rowID) const;

private:
  std::unordered_map<std::string, Place> rows_;
  std::vector<const Place*> hits(const std::vector<std::string>& rowIDs) const;
};

}  // namespace korvessan
