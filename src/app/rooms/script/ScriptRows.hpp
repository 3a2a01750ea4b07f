#pragma once

// The script page's list for its ListView: one entry a heading or a row. A
// new list with the same entries in the same order changes only the entries
// that differ, so a click or a keystroke keeps the rows made and the scroll
// where it is; any other list starts the view again.

#include <QAbstractListModel>
#include <QVariantList>

namespace korvessan {

class ScriptRows : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  enum Role { entryRole = Qt::UserRole + 1, idRole };

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void update(QVariantList entries);
  const QVariantList& entries() const { return entries_; }
  // The index of the entry with that id, -1 for none.
  Q_INVOKABLE int indexOf(const QString& id) const;

private:
  QVariantList entries_;
};

}  // namespace korvessan
