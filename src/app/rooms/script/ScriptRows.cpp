/*
 * Feeds a list of entry maps to a Qt view. The update method compares ids place by place to choose
 * between resetting the model and signalling single entries, while the read methods serve whatever
 * list it last stored.
 */
#include "app/rooms/script/ScriptRows.hpp"

namespace korvessan {

int ScriptRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ScriptRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  if (role == entryRole) return entries_[index.row()];
  if (role == idRole) return entries_[index.row()].toMap().value("id");
  return {};
}

QHash<int, QByteArray> ScriptRows::roleNames() const {
  return {{entryRole, "entry"}, {idRole, "entryID"}};
}

int ScriptRows::indexOf(const QString& id) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].toMap().value("id").toString() == id) return i;
  return -1;
}

void ScriptRows::update(QVariantList entries) {
  bool same = entries.size() == entries_.size();
  // Lists of unequal length skip this loop, so entries_[i] stays in range.
  for (int i = 0; same && i < entries.size(); ++i)
    same = entries[i].toMap().value("id") == entries_[i].toMap().value("id");
  if (!same) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    return;
  }
  for (int i = 0; i < entries.size(); ++i) {
    if (entries[i] == entries_[i]) continue;
    entries_[i] = entries[i];
    // Only entryRole is named, since the ids were just found equal.
    Q_EMIT dataChanged(index(i), index(i), {entryRole});
  }
}

}  // namespace korvessan
