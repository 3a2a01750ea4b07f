#pragma once

// The note field's mention popup, apart from its drawing: which "@" token the
// caret stands in, what is offered for it, the lit row, and what a pick
// writes. The field's QML calls it after every edit and caret move, and asks
// it what a typed quote or hyphen becomes.

#include "app/pieces/Mentions.hpp"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace korvessan {

class NoteFieldCore : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList footage READ footageList WRITE setFootageList NOTIFY footageChanged)
  Q_PROPERTY(bool open READ isOpen NOTIFY popupChanged)
  Q_PROPERTY(QVariantList items READ itemList NOTIFY popupChanged)
  Q_PROPERTY(int selected READ selected NOTIFY popupChanged)
  // Where the token's "@" stands; -1 while no popup is open.
  Q_PROPERTY(int tokenStart READ tokenStart NOTIFY popupChanged)
public:
  using QObject::QObject;

  void setFootage(std::vector<FootageName> footage);
  QVariantList footageList() const { return FootageEntry::toVariant(footage_); }
  void setFootageList(const QVariantList& list) { setFootage(FootageEntry::fromVariant(list)); }
  bool isOpen() const { return mention_.has_value(); }
  const std::vector<LibraryEntry>& items() const { return items_; }
  QVariantList itemList() const;
  int selected() const { return selected_; }
  int tokenStart() const { return mention_ ? mention_->start : -1; }

  // After an edit (`opening` when the text did not get shorter) or a caret
  // move: opens, follows or closes the popup. `canShow`: the field has the
  // keyboard and no selection.
  Q_INVOKABLE void update(const QString& text, int caret, bool canShow, bool opening);
  // The lit row, stopping at the ends.
  Q_INVOKABLE void moveDown();
  Q_INVOKABLE void moveUp();
  // Closes the popup and says how to write the pick: {start, length, text}
  // replaces the token with "@", the name and a space; empty when nothing is
  // open or the row does not exist.
  Q_INVOKABLE QVariantMap pick(int row);
  Q_INVOKABLE void close();
  // What typing `typed` at `caret` writes over the typed character:
  // {start, length, text} in the text with it in, empty when it stays.
  Q_INVOKABLE QVariantMap smartly(const QString& text, int caret, const QString& typed) const;

Q_SIGNALS:
  void footageChanged();
  void popupChanged();

private:
  std::vector<FootageName> footage_;
  std::optional<MentionToken::Token> mention_;
  std::vector<LibraryEntry> items_;
  int selected_ = 0;
};

}  // namespace korvessan
