#pragma once

// What the breakdown room reads, re-read after every change of the film: its
// state, the nav, and the page's own state (selection, order, where the list
// jumps, the list's width), which outlives the film's reloads.

#include "app/rooms/breakdown/BreakdownList.hpp"
#include "app/rooms/breakdown/BreakdownPage.hpp"

#include <QObject>
#include <QPointer>

#include <QString>
#include <QVariantList>

namespace korvessan {

class FilmModel;

class BreakdownRoomView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // "empty", "waiting" or "page"
  Q_PROPERTY(QString shows READ shows NOTIFY changed)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
  // "setup" or "script"
  Q_PROPERTY(QString order READ order WRITE setOrder NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  // A setup's or shot's id the list brings to its top, "" once started.
  Q_PROPERTY(QString jump READ jump NOTIFY changed)
  Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY availableChanged)
  // "narrow", "medium" or "wide"
  Q_PROPERTY(QString widthClass READ widthClass NOTIFY availableChanged)
  // Each row: setupID, title, count, on.
  Q_PROPERTY(QVariantList toShoot READ toShoot NOTIFY changed)
  Q_PROPERTY(QVariantList noCamera READ noCamera NOTIFY changed)
  Q_PROPERTY(bool nextShoot READ nextShoot NOTIFY changed)
  Q_PROPERTY(QString pickups READ pickups NOTIFY changed)
  Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
  Q_PROPERTY(QString help READ help NOTIFY changed)
  // The selected shot's code, "" when it names no shot.
  Q_PROPERTY(QString selectedCode READ selectedCode NOTIFY changed)
  // subtitle, question {text, shotID} or null, sources [{text, style, icon}],
  // progress {text, value} in the footage stage or null.
  Q_PROPERTY(QVariantMap head READ head NOTIFY changed)
  // {title, detail} or null.
  Q_PROPERTY(QVariant banner READ banner NOTIFY changed)
  Q_PROPERTY(QString editorSays READ editorSays NOTIFY changed)
  Q_PROPERTY(bool footageStage READ footageStage NOTIFY changed)
  // The list in its order: {kind: "group", id, number, name, count, needs,
  // first} and {kind: "shot", id, code, marked, what, how, caption, status,
  // playsName, playsTimes, length, selected, question, picture, takes}.
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  // The slate code a scene opens on.
  Q_PROPERTY(QString previewShot READ previewShot WRITE setPreviewShot NOTIFY changed)

public:
  using QObject::QObject;
  QObject* filmObject() const;
  void setFilmObject(QObject* film);

  QString shows() const;
  QString emptyTitle() const;
  QString emptyMessage() const;
  QString order() const;
  void setOrder(const QString& order);
  QString selected() const { return QString::fromStdString(selected_.value_or("")); }
  QString jump() const { return QString::fromStdString(jump_.value_or("")); }
  double available() const { return available_; }
  void setAvailable(double width);
  QString widthClass() const;
  QVariantList toShoot() const;
  QVariantList noCamera() const;
  bool nextShoot() const;
  QString pickups() const;
  bool canPrint() const;
  QString help() const;
  QString selectedCode() const;
  QString previewShot() const { return previewShot_; }
  void setPreviewShot(const QString& code);

  QVariantMap head() const;
  QVariant banner() const;
  QString editorSays() const;
  bool footageStage() const;
  QVariantList items() const { return items_; }

  Q_INVOKABLE void chooseSetup(const QString& setupID);
  Q_INVOKABLE void chooseQuestion();
  Q_INVOKABLE void updateBreakdown();
  Q_INVOKABLE void choosePickups();
  Q_INVOKABLE void select(const QString& shotID);
  // The list started its scroll.
  Q_INVOKABLE void jumped();
  Q_INVOKABLE void openScript();
  Q_INVOKABLE void printShootList();

  static void registerType();

  // For the inspector, which reads the same reload.
  FilmModel* filmModel() const { return film(); }
  bool onPage() const { return onPage_; }
  const BreakdownPage::Values& values() const { return values_; }
  // The list's entry for a shot; empty when the list has none.
  QVariantMap shotEntry(const QString& shotID) const;

Q_SIGNALS:
  void changed();
  // The list's width alone: its rows' sizes follow it, nothing else does.
  void availableChanged();

private:
  FilmModel* film() const { return film_.data(); }
  BreakdownPage::RoomState state() const;
  BreakdownPage::Nav nav() const;
  BreakdownList::Context context() const;
  QVariantMap shotItem(const BreakdownShot& shot, bool footage) const;
  // A new page starts its state afresh; a reload keeps it. Done before
  // `changed`, as QML reads on the signal ahead of any other receiver.
  void follow();
  void filmUpdated();
  void touch();
  QVariantList buildItems() const;
  void apply(const BreakdownPage::Move& move);

  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  bool onPage_ = false;
  BreakdownOrder order_ = BreakdownOrder::setup;
  std::optional<std::string> selected_;
  std::optional<std::string> jump_;
  double available_ = 0;
  QString previewShot_;
  BreakdownPage::Values values_;
  QVariantList items_;
};

}  // namespace korvessan
