#pragma once

// The Find missing footage sheet's side for its view: the offline takes, the
// search over the folder the director points to, and Relink, which points
// the found takes at their files in one change of the store.

#include "app/rooms/system/RelinkSearch.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace korvessan {

class FilmModel;

class RelinkSheet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // Each row: id, label, displayPath, status, chip, accessible.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY changed)
  Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString relinkTitle READ relinkTitle NOTIFY changed)
  Q_PROPERTY(bool canRelink READ canRelink NOTIFY changed)
  // Where the card hangs: under the titlebar and the banners shown.
  Q_PROPERTY(double topOffset READ topOffset NOTIFY changed)
public:
  explicit RelinkSheet(QObject* parent = nullptr);
  ~RelinkSheet() override;

  FilmModel* film() const { return film_.data(); }
  void setFilm(FilmModel* film);
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  RelinkSearch& search() { return search_; }

  QVariantList rows() const;
  bool hasFolder() const { return search_.folder().has_value(); }
  QString folderText() const;
  bool running() const { return search_.running(); }
  QString progressText() const;
  double progress() const;
  QString relinkTitle() const;
  bool canRelink() const { return !search_.found().empty(); }
  double topOffset() const;

  // What the sheet lists: a scene's fixed search, else every offline take.
  Q_INVOKABLE void appear();
  // The folder panel, opened in the first take's volume when it is mounted.
  Q_INVOKABLE void choose();
  // Cancel, Escape and the scrim: the search stops and the sheet closes.
  Q_INVOKABLE void cancel();
  // The sheet gone from the screen: the search stops, and the film's open
  // sheet is left alone, as by then it may be the one that replaced this.
  Q_INVOKABLE void disappear();
  Q_INVOKABLE void relink();

  // Where the folder panel starts: the mount folder of the first take's
  // volume when it is there, else where the panel was last.
  static std::string startFolder(const std::vector<MediaAsset>& missing);
  static QString statusName(const RelinkSearch::Status& status);

Q_SIGNALS:
  void changed();

private:
  std::vector<MediaAsset> missing() const;

  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
  RelinkSearch search_;
};

}  // namespace korvessan
