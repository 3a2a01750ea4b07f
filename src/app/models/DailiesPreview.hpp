#pragma once

// The Dailies interface state a snapshot freezes: the painted picture of each
// take, the hovered, selected and dragged take, the drop target and the take
// viewer's position and playing state. A live film never sets it, so every
// field stays at its default and every view follows the pointer and player.

#include "app/kit/KitValues.hpp"

#include <QVariantMap>

#include <map>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

struct DailiesPreview {
  std::map<std::string, FootageArt> art;
  std::optional<std::string> hoverTakeID;
  std::optional<std::string> selectedTakeID;
  std::optional<std::string> draggingTakeID;
  std::optional<std::string> dropSceneID;
  // Seconds into the open take.
  std::optional<double> takePosition;
  bool takePlaying = false;

  bool operator==(const DailiesPreview&) const = default;
  // Every field at its default: nothing is frozen.
  bool live() const { return *this == DailiesPreview{}; }

  // The picture a view draws for a take without footage: the frozen one when
  // listed, else the film's own choice.
  FootageArt artFor(FilmModel& film, const std::string& takeID) const;

  // How the value travels through the views' `dailiesPreview` property; fields
  // at their defaults are left out, unknown keys and unknown art names ignored.
  QVariantMap toVariant() const;
  static DailiesPreview fromVariant(const QVariantMap& map);
};

}  // namespace korvessan
