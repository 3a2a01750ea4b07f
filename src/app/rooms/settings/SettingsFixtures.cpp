/*
 * Builds the fixed scenes from which stills of the settings window are drawn. One helper makes the
 * scene for a tab, and frames() pairs each still's name with a function that makes its scene when
 * called. The tabs share one QML file and differ in the properties passed to it.
 */
#include "app/rooms/settings/SettingsFixtures.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app/fixtures/Fixtures.hpp"

namespace korvessan::SettingsFixtures {

SnapshotScene settings(const QString& tab, double height, const QString& recording) {
  auto pages = std::make_shared<SettingsPages>();
  pages->setRoot(QString::fromStdString(AppPreferences::settingsRoot(tab.toStdString())));
  SnapshotScene s;
  s.size = QSizeF(940, height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/settings/SettingsScene.qml"));
  s.properties["canvas"] = s.size;
  s.properties["tab"] = tab;
  // QML gets a bare pointer here; the scene's models list holds the shared pointer that keeps the
  // object alive.
  s.properties["pages"] = QVariant::fromValue<QObject*>(pages.get());
  // Left unset when empty, so the property is passed only for a still that shows a shortcut being
  // recorded.
  if (!recording.isEmpty()) s.properties["recording"] = recording;
  // Moved last, because pages is still needed for the pointer above.
  s.models.push_back(std::move(pages));
  return s;
}

SceneFrames frames() {
  return {
      {"42-settings-general", [] { return settings(QStringLiteral("general"), 789); }},
      {"44-settings-cutting", [] { return settings(QStringLiteral("cutting"), 789); }},
      {"65-settings-styles", [] { return settings(QStringLiteral("styles"), 789); }},
      {"66-brief-style-list", [] { return StyleFixtures::briefStyleList(); }},
      {"45-settings-notifications", [] { return settings(QStringLiteral("notifications"), 789); }},
      {"46-settings-shortcuts", [] { return settings(QStringLiteral("shortcuts"), 789, QStringLiteral("region")); }},
      {"48-settings-sharing", [] { return settings(QStringLiteral("sharing"), 789); }},
      {"47-settings-storage", [] { return settings(QStringLiteral("storage"), 789); }},
      {"settings-library", [] { return settings(QStringLiteral("library"), 789); }},
      {"54-settings-engines", [] {
         // The sample programs are set before the scene is made, and only when this still is asked
         // for.
         RunsFixtures::previewPrograms(true, true, true);
         return settings(QStringLiteral("engines"), 1651);
       }}};
}

}  // namespace korvessan::SettingsFixtures
