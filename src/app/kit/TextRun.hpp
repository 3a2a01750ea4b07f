#pragma once

// One line of text composed of runs that differ only in colour and weight,
// all in the interface face at one size: the banners, the command menu and
// the share sheet build their lines from these. The text stays plain; the
// runs become character formats over it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace korvessan {

struct TextRun {
  QString text;
  QColor color;
  int weight = QFont::Normal;

  struct Line {
    QString text;
    // One range per run that holds text, in order, covering `text` exactly.
    QList<QTextLayout::FormatRange> formats;
  };

  // The runs end to end, nothing put between them (callers give any spaces);
  // no runs give an empty line.
  static Line line(const std::vector<TextRun>& runs, double size);
};

}  // namespace korvessan
