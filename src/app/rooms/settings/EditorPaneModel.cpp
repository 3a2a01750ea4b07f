/*
 * Builds the cards from the list of latitudes and reads the stored choice again on each call, so
 * the preference itself is the only state. A choice leaves through LatitudeSetting, and the view
 * hears of it through the preference signal, as choose() emits nothing itself.
 */
#include "app/rooms/settings/EditorPaneModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/pieces/LatitudeSetting.hpp"
#include "core/directing/Latitude.hpp"

namespace korvessan {

namespace {

// The cards say more than the turnover sheet's one line does.
const char* description(Latitude latitude) {
  // With no default case, a compiler that checks switches can point out a latitude added later
  // without a text.
  switch (latitude) {
    case Latitude::exact:
      return "Changes only what each note names. Never offers options. Asks when a note is unclear.";
    case Latitude::faithful:
      return "Interprets what you meant. May touch the shots around a note. Cuts Feeling notes two ways.";
    case Latitude::free:
      return "May also suggest changes no note asked for. Each one is marked Unasked and waits for your OK.";
  }
  return "";
}

QString latitudeText(std::string_view s) {
  // The size is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

EditorPaneModel::EditorPaneModel(QObject* parent) : QObject(parent) {
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, [this](const QString& key) {
    if (key == QLatin1String("defaultLatitude")) Q_EMIT changed();
  });
}

QVariantList EditorPaneModel::cards() {
  QVariantList out;
  for (Latitude l : allLatitudes)
    out.push_back(QVariantMap{{"value", latitudeText(enumName(l))},
                              {"title", latitudeText(label(l))},
                              {"description", QString::fromUtf8(description(l))}});
  return out;
}

QString EditorPaneModel::latitude() const {
  return latitudeText(AppPreferences::string(AppPreferences::Key::defaultLatitude));
}

bool EditorPaneModel::twoWaysEnabled() const {
  // Only the exact text turns this off; unknown stored text leaves it on.
  return latitude() != QLatin1String("exact");
}

void EditorPaneModel::choose(const QString& latitude, QObject* film) {
  const auto chosen = enumFromName<Latitude>(latitude.toStdString());
  if (!chosen) return;
  // A null film, or an object of another type, arrives here as null.
  LatitudeSetting::set(*chosen, qobject_cast<FilmModel*>(film));
}

}  // namespace korvessan
