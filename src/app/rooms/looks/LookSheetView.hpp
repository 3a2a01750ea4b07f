#pragma once

// What the look sheet shows and does, read from the film's looks state
// (which holds all of it) each time either changes. Pictures come as the
// images the looks model rendered; the sheet renders nothing itself.

#include "app/pieces/FilmFollower.hpp"
#include "core/assets/Looks.hpp"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class LooksModel;

class LookSheetView : public FilmFollower {
  Q_OBJECT
  // The large picture: image, art, spoken.
  Q_PROPERTY(QVariantMap picture READ picture NOTIFY changed)
  // Each: id, label, image, art, selected, spoken.
  Q_PROPERTY(QVariantList stills READ stills NOTIFY changed)
  Q_PROPERTY(double strength READ strength NOTIFY changed)
  Q_PROPERTY(QString strengthText READ strengthText NOTIFY changed)
  Q_PROPERTY(bool strengthEnabled READ strengthEnabled NOTIFY changed)
  // Each: name, byEditor, rows (lists of tiles: id, name, text, lines,
  // selected, current, unreadable, help, spoken, gem, image, art; or a
  // spacer with spacer true).
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  // Each: key, label, lit, slider, amount, percent, spoken, options
  // ({value, title}), option, optionName.
  Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
  // Each: value (scene id, "" for the whole film), title.
  Q_PROPERTY(QVariantList applyOptions READ applyOptions NOTIFY changed)
  Q_PROPERTY(QString applyTo READ applyTo NOTIFY changed)
  // "Scene 7 has its own look · ", or empty when no note shows.
  Q_PROPERTY(QString ownLookNote READ ownLookNote NOTIFY changed)
  Q_PROPERTY(bool comparing READ comparing NOTIFY changed)

public:
  explicit LookSheetView(QObject* parent = nullptr);

  QVariantMap picture() const;
  QVariantList stills() const;
  double strength() const;
  QString strengthText() const;
  bool strengthEnabled() const;
  QVariantList groups() const;
  QVariantList filters() const;
  QVariantList applyOptions() const;
  QString applyTo() const;
  QString ownLookNote() const;
  bool comparing() const;

  // The picture a LookPicture shows: "picture" (the large one, plain while
  // comparing), "tile:<id>" ("tile:none" for the None tile), "still:<id>";
  // null while not rendered.
  Q_INVOKABLE QImage lookImage(const QString& key) const;
  Q_INVOKABLE void close();
  Q_INVOKABLE void use();
  // An empty id is the None tile.
  Q_INVOKABLE void select(const QString& id);
  Q_INVOKABLE void setStrength(double value);
  Q_INVOKABLE void setOn(const QString& filter, bool on);
  Q_INVOKABLE void setAmount(const QString& filter, double value);
  // The accessibility increment and decrement: only a lit filter with an amount.
  Q_INVOKABLE void stepAmount(const QString& filter, double by);
  Q_INVOKABLE void setOption(const QString& filter, const QString& value);
  Q_INVOKABLE void chooseApplyTo(const QString& value);
  Q_INVOKABLE void chooseFilmLook();
  Q_INVOKABLE void toggleStill(const QString& id);
  // The compare key: down and repeat hold, up lets go; a text field with
  // focus keeps every phase but the up one. Answers whether it was taken.
  Q_INVOKABLE bool compareKey(bool down, bool textHasFocus);

  // A tile name broken at spaces into lines no wider than `width` in `font`.
  static std::vector<std::string> wrapped(const std::string& name, double width, const QFont& font);
  // The film's scenes as the footer offers them: the whole film, the scene
  // under the playhead, then the others by number.
  static std::vector<std::pair<std::optional<std::string>, std::string>> applyChoices(const FilmModel& film);

private:
  LooksModel* looks() const;
  std::string artFor(const std::optional<std::string>& id) const;
  QObject* following_ = nullptr;
};

namespace Looks {
void registerTypes();
}  // namespace Looks

}  // namespace korvessan
