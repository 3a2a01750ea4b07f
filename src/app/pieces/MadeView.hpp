#pragma once

// What the made views read: the dailies' made rows, one item's card, a made
// chip's state, and the calls their buttons make. Which card is open lives
// in the film's made model, so at most one chip's card is open a window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;
class FrameMailbox;
struct MadeRecord;

class MadeView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString dailiesID READ dailiesID NOTIFY changed)
  Q_PROPERTY(QString provenanceID READ provenanceID NOTIFY changed)
  Q_PROPERTY(QString playingID READ playingID NOTIFY changed)
  Q_PROPERTY(bool isPreview READ isPreview NOTIFY changed)
  // The pictures of the file playing alone, for a card's inline player.
  Q_PROPERTY(korvessan::FrameMailbox* surface READ surface NOTIFY changed)

public:
  explicit MadeView(QObject* parent = nullptr);

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);

  // {assetID, asked, length, symbol, help, spoken, selected} per record.
  QVariantList rows() const;
  QString dailiesID() const;
  QString provenanceID() const;
  QString playingID() const;
  bool isPreview() const;
  FrameMailbox* surface() const;

  // {title, line, asked, facts: [{label, value, help}], playable, playing,
  // showsPlayer, aspect}; empty for an asset with no record.
  Q_INVOKABLE QVariantMap card(const QString& assetID) const;
  // {assetID, title, help, key, open}, or empty when nothing was made for it.
  Q_INVOKABLE QVariantMap chipFor(const QString& place, const QString& assetID) const;
  Q_INVOKABLE void toggleRow(const QString& assetID);
  // The row's popover closed by itself.
  Q_INVOKABLE void rowClosed(const QString& assetID);
  Q_INVOKABLE void toggleChip(const QString& place, const QString& assetID);
  // A chip's popover closed by itself: only its own key is let go.
  Q_INVOKABLE void chipClosed(const QString& place, const QString& assetID);
  Q_INVOKABLE void playAlone(const QString& assetID);
  Q_INVOKABLE void showInDailies(const QString& assetID);

Q_SIGNALS:
  void changed();

private:
  const MadeRecord* record(const QString& assetID) const;

  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
