#pragma once

// The pill's popover when no run of the application's own is live: the
// editor's status, its next step, how much freedom it takes with notes, its
// speed and quality, and the footer. Every change goes through the film
// model; `connecting` is the popover's own page flag.

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class EditorPopoverModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(bool connecting READ connecting WRITE setConnecting NOTIFY changed)
  Q_PROPERTY(bool showsActivity READ showsActivity NOTIFY changed)
  Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
  Q_PROPERTY(QString chipStyle READ chipStyle NOTIFY changed)
  // "wifi.slash" while offline, "pause.fill" while paused, else empty.
  Q_PROPERTY(QString chipIcon READ chipIcon NOTIFY changed)
  Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
  Q_PROPERTY(QString ownSessionNote READ ownSessionNote NOTIFY changed)
  Q_PROPERTY(bool hint READ hint NOTIFY changed)
  // {noteID, number, text, progress} while the editor cuts notes, else empty.
  Q_PROPERTY(QVariantList checklist READ checklist NOTIFY changed)
  // {title, isDefault}, in the row's order.
  Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
  // {key, title, detail, on}, exact to free.
  Q_PROPERTY(QVariantList latitudes READ latitudes NOTIFY changed)
  Q_PROPERTY(bool latitudeLocked READ latitudeLocked NOTIFY changed)
  Q_PROPERTY(bool latitudeNote READ latitudeNote NOTIFY changed)
  Q_PROPERTY(QString quality READ quality NOTIFY changed)
  Q_PROPERTY(bool qualityLocked READ qualityLocked NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // {id, lead, text, when, solid}, newest first; empty hides the section.
  Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)

public:
  explicit EditorPopoverModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  bool connecting() const { return connecting_; }
  void setConnecting(bool connecting);

  bool showsActivity() const;
  QString chipText() const;
  QString chipStyle() const;
  QString chipIcon() const;
  QString sentence() const;
  QString ownSessionNote() const;
  bool hint() const;
  QVariantList checklist() const;
  QVariantList actions() const;
  QVariantList latitudes() const;
  bool latitudeLocked() const;
  bool latitudeNote() const;
  QString quality() const;
  bool qualityLocked() const;
  bool paused() const;
  QVariantList recent() const;

  Q_INVOKABLE void act(int index);
  Q_INVOKABLE void chooseLatitude(const QString& key);
  Q_INVOKABLE void chooseQuality(const QString& key);
  Q_INVOKABLE void togglePaused();
  // The row's room, after making its cut the watched one; the row by id, so
  // a list that moved under the click opens nothing else.
  Q_INVOKABLE void openRecent(const QString& id);
  Q_INVOKABLE void openSettings();
  // Back from the connect page, else closes the popover.
  Q_INVOKABLE void escape();

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  bool connecting_ = false;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
