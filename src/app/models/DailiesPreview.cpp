/*
 * Carries the preview state to a QVariantMap and back. Unset fields are left out of the map and a
 * missing key reads back as unset, so the two directions agree on what was not given. Pictures
 * travel as names under their take ids, and artFor asks them before it turns to the film's own
 * dailies.
 */
#include "app/models/DailiesPreview.hpp"
#include "app/models/FilmDailies.hpp"

#include <cmath>

namespace korvessan {

namespace {

// Missing, null and empty values all count as not given, so an empty id written by put comes back
// as none.
std::optional<std::string> textAt(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(key);
  if (!value.isValid() || value.isNull()) return std::nullopt;
  const QString s = value.toString();
  if (s.isEmpty()) return std::nullopt;
  return s.toStdString();
}

void put(QVariantMap& map, const char* key, const std::optional<std::string>& value) {
  if (value) map[key] = QString::fromStdString(*value);
}

}  // namespace

FootageArt DailiesPreview::artFor(FilmModel& film, const std::string& takeID) const {
  if (auto found = art.find(takeID); found != art.end()) return found->second;
  return FilmDailies(film).dailiesArt(takeID);
}

QVariantMap DailiesPreview::toVariant() const {
  QVariantMap map;
  if (!art.empty()) {
    QVariantMap pictures;
    for (const auto& [id, picture] : art)
      pictures[QString::fromStdString(id)] = QString::fromStdString(footageArtName(picture));
    map["art"] = pictures;
  }
  put(map, "hoverTakeID", hoverTakeID);
  put(map, "selectedTakeID", selectedTakeID);
  put(map, "draggingTakeID", draggingTakeID);
  put(map, "dropSceneID", dropSceneID);
  if (takePosition) map["takePosition"] = *takePosition;
  // Written only when true; a missing key reads back as false.
  if (takePlaying) map["takePlaying"] = true;
  return map;
}

DailiesPreview DailiesPreview::fromVariant(const QVariantMap& map) {
  DailiesPreview preview;
  // Without "art" this is an empty map and the loop does nothing. A name footageArtNamed does not
  // know is skipped, and artFor then falls back to FilmDailies for that take.
  const QVariantMap pictures = map.value("art").toMap();
  for (auto it = pictures.begin(); it != pictures.end(); ++it)
    if (auto picture = footageArtNamed(it.value().toString().toStdString()))
      preview.art[it.key().toStdString()] = *picture;
  preview.hoverTakeID = textAt(map, "hoverTakeID");
  preview.selectedTakeID = textAt(map, "selectedTakeID");
  preview.draggingTakeID = textAt(map, "draggingTakeID");
  preview.dropSceneID = textAt(map, "dropSceneID");
  const QVariant position = map.value("takePosition");
  bool ok = false;
  // A text such as "12.5" converts too; one that is no number clears ok.
  const double seconds = position.toDouble(&ok);
  // A position that is no finite number freezes nothing.
  if (position.isValid() && ok && std::isfinite(seconds)) preview.takePosition = seconds;
  preview.takePlaying = map.value("takePlaying").toBool();
  return preview;
}

}  // namespace korvessan
