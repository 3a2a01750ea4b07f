#pragma once

// The small pieces the notes views share that need C++: which picture stands
// for a take, and the QML singleton that hands such answers to the views.

#include "app/kit/KitValues.hpp"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

// The art standing for a scene number: night, room, dusk, hands, day in turn
// from scene 1; 0 and below count as scene 1.
FootageArt footageArtForScene(long long scene);

// A take's small picture: its thumbnail file when it has one, else the
// painted art of the scene it is filed under (the fallback scene when no
// scene holds it, or without a take).
struct TakePicture {
  std::optional<std::string> path;
  long long scene = 1;
  FootageArt art = FootageArt::night;
};
TakePicture takePicture(const FilmModel& model, const std::optional<std::string>& assetID, long long fallbackScene);

class NotesParts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // The painted art's name for a scene number.
  Q_INVOKABLE static QString artForScene(int scene);
};

}  // namespace korvessan
