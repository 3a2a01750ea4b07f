#pragma once

// What a scene's take grid shows and does: the filter and its counts over
// every take of the scene, hiding takes set aside, longest first, the setup
// blocks as shown, the title and summary line, the empty texts, the cards'
// statuses, and a drop of takes from elsewhere. The QML grid only draws it.

#include "app/models/FilmDailies.hpp"
#include "app/rooms/dailies/DailiesGridKeys.hpp"

#include <QVariantList>

namespace korvessan {

class DailiesSceneViewModel : public DailiesGridKeys {
  Q_OBJECT
  Q_PROPERTY(QString sceneID READ sceneIDText WRITE setSceneID NOTIFY changed)
  // "all", "circled" or "suggested".
  Q_PROPERTY(QString filter READ filterName WRITE setFilterName NOTIFY changed)
  Q_PROPERTY(bool hideUnusable READ hideUnusable WRITE setHideUnusable NOTIFY changed)
  Q_PROPERTY(bool longestFirst READ longestFirst WRITE setLongestFirst NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(QString meta READ meta NOTIFY changed)
  // The filter's three titles with their counts.
  Q_PROPERTY(QStringList filterTitles READ filterTitles NOTIFY changed)
  // Per shown setup: {code, description, count, accessibility, takes: [take id]}.
  Q_PROPERTY(QVariantList groups READ groupList NOTIFY layoutChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
  enum class Filter { all, circled, suggested };
  explicit DailiesSceneViewModel(QObject* parent = nullptr);

  QString sceneIDText() const { return QString::fromStdString(sceneID_); }
  void setSceneID(const QString& id);
  void setScene(const std::string& id) { setSceneID(QString::fromStdString(id)); }
  Filter filter() const { return filter_; }
  void setFilter(Filter filter);
  QString filterName() const;
  void setFilterName(const QString& name);
  bool hideUnusable() const { return hideUnusable_; }
  void setHideUnusable(bool on);
  bool longestFirst() const { return longestFirst_; }
  void setLongestFirst(bool on);

  std::vector<DailiesSetupGroup> groups() const;
  std::vector<std::string> order() const override;
  bool available() const override;
  int columns() const override { return 4; }
  QString title() const;
  bool locked() const;
  QString meta() const;
  QStringList filterTitles() const;
  QVariantList groupList() const;
  QString emptyText() const;

  // Dropped plain text: the known takes from elsewhere move into this scene;
  // answers whether any moved.
  Q_INVOKABLE bool dropHere(const QStringList& items);

private:
  double length(const std::string& assetID) const;
  QVariantList layout_;
  std::string sceneID_;
  Filter filter_ = Filter::all;
  bool hideUnusable_ = false;
  bool longestFirst_ = false;
};

// One take's card as the grids draw it: label, code, caption, length, status
// with its colour and help, the spoken label and the picture's marks.
namespace DailiesTakeCard {
struct Status {
  std::string text;
  std::string color;  // "disabled", "director", "directorFaint", "agent"
  std::string help;
  bool operator==(const Status&) const = default;
};
std::optional<Status> status(FilmModel& film, const TakeInfo& take);
std::string accessibilityText(FilmModel& film, const TakeInfo& take);
// The take's code, or its label when it has none.
std::string code(FilmModel& film, const TakeInfo& take);
QVariantMap card(FilmModel& film, const TakeInfo& take, const DailiesPreview& preview);
}  // namespace DailiesTakeCard

// The capsule on a synced take's picture.
namespace DailiesSyncBadge {
struct Badge {
  std::string names, help, accessibility;
  bool soundIsCut = false;
  bool operator==(const Badge&) const = default;
};
std::optional<Badge> badge(FilmModel& film, const std::string& assetID);
}  // namespace DailiesSyncBadge

}  // namespace korvessan
