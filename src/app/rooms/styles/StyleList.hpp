#pragma once

// The searchable list a film's style is picked from: "None" and the styles
// of the styles folder, narrowed by the words typed, moved through with the
// arrow keys and chosen with Return or a click.

#include "core/styles/Style.hpp"

#include <QObject>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

namespace StyleListRows {

// The rows for a query: none stands for the "None" row, shown first when
// "none no style" holds every word; then the styles whose name, summary and
// contents line hold every word, in the given order.
std::vector<std::optional<Style>> rows(const std::vector<Style>& styles, const std::string& query);
// "No styles match “…”." for a query that shows nothing.
std::string noMatch(const std::string& query);
// Where the highlight starts: the chosen row, else the first.
int startingRow(const std::vector<std::optional<Style>>& rows, const std::optional<std::string>& chosen);

}  // namespace StyleListRows

class StyleListModel : public QObject {
  Q_OBJECT
  // The chosen style's id; empty for none.
  Q_PROPERTY(QString chosen READ chosen WRITE setChosen NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY changed)
  // [{id ("" for None), title, description, contents, chosen, accessible}]
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString empty READ empty NOTIFY changed)

public:
  explicit StyleListModel(QObject* parent = nullptr) : QObject(parent) {}

  void setStyles(std::vector<Style> styles);
  // The film's styles to offer: the samples in a preview, else the styles folder's.
  Q_INVOKABLE void load(QObject* film);
  QString chosen() const { return QString::fromStdString(chosen_.value_or("")); }
  void setChosen(const QString& id);
  QString query() const { return QString::fromStdString(query_); }
  void setQuery(const QString& query);
  int selected() const { return selected_; }
  void setSelected(int row);
  QVariantList rows() const;
  QString empty() const;

  // The highlight on the chosen row, as the list appears.
  Q_INVOKABLE void start();
  Q_INVOKABLE void down();
  Q_INVOKABLE void up();
  // Return: the highlighted row's id ("" for None) through `picked`.
  Q_INVOKABLE void choose();
  Q_INVOKABLE void pick(int row);
  // "Your Styles…": the settings window at its Styles tab.
  Q_INVOKABLE void openYourStyles(QObject* film);

Q_SIGNALS:
  void changed();
  // "" for the "None" row.
  void picked(const QString& id);

private:
  std::vector<std::optional<Style>> shown() const { return StyleListRows::rows(styles_, query_); }
  std::vector<Style> styles_;
  std::optional<std::string> chosen_;
  std::string query_;
  int selected_ = 0;
};

}  // namespace korvessan
