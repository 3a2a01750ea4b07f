#pragma once

// The lines of a text view's document, which the view's own properties can't
// set, given one of: `lineHeight` H, lines H points apart; `leading` S, a
// web-style line, S points over the size's own line between lines; or
// `lineSpacing` N, N points more than the size's own line between lines.
// None given, the size's own lines (as a plain text of the kit's), never Qt's. What a line height or a web-style
// line adds to the size's own line stands half above the first line and half
// under the last, and line spacing stands between lines only: the view pads
// its document by `above` and `below` for that. And, for a read-only view, at
// most `lineCap` lines, the last cut at its end with an ellipsis where the
// words go on. The whole text is kept, so a wider view shows more of it
// again.

#include <QPointer>
#include <QQuickTextDocument>
#include <QTextDocumentFragment>

namespace korvessan {

class TextLines : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
  Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY linesChanged)
  Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY linesChanged)
  Q_PROPERTY(double leading READ leading WRITE setLeading NOTIFY linesChanged)
  Q_PROPERTY(int lineCap READ lineCap WRITE setLineCap NOTIFY linesChanged)
  // True while the cap left words out.
  Q_PROPERTY(bool cut READ cut NOTIFY cutChanged)
  // Every line the document holds, cut or not, as it is laid out now.
  Q_PROPERTY(int lineCount READ lineCount NOTIFY lineCountChanged)
  // Where the first line's baseline is drawn, from the document's top: a
  // line height sets it lower than the font's own ascent.
  Q_PROPERTY(double firstBaseline READ firstBaseline NOTIFY firstBaselineChanged)
  // The padding the view gives its document above and under it, so that its
  // lines stand where they were asked to.
  Q_PROPERTY(double above READ above NOTIFY paddingChanged)
  Q_PROPERTY(double below READ below NOTIFY paddingChanged)

public:
  using QObject::QObject;

  QQuickTextDocument* textDocument() const { return textDocument_; }
  void setTextDocument(QQuickTextDocument* document);
  double lineHeight() const { return lineHeight_; }
  void setLineHeight(double value);
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double value);
  double leading() const { return leading_; }
  void setLeading(double value);
  int lineCap() const { return lineCap_; }
  void setLineCap(int value);
  bool cut() const { return cut_; }
  int lineCount() const { return lineCount_; }
  double firstBaseline() const { return firstBaseline_; }
  double above() const { return above_; }
  double below() const { return below_; }

Q_SIGNALS:
  void textDocumentChanged();
  void linesChanged();
  void cutChanged();
  void lineCountChanged();
  void firstBaselineChanged();
  void paddingChanged();

private:
  QTextDocument* document() const;
  void changed();
  void resized();
  void space();
  void fit();
  int countLines() const;
  void measureBaseline();
  // What a line height or a web-style line adds to the size's own line.
  double spread() const;

  QPointer<QQuickTextDocument> textDocument_;
  QMetaObject::Connection contents_, size_;
  double lineHeight_ = 0;
  double lineSpacing_ = 0;
  double leading_ = 0;
  int lineCap_ = 0;
  bool cut_ = false;
  int lineCount_ = 0;
  double firstBaseline_ = 0;
  double above_ = 0;
  double below_ = 0;
  // Set while this writes the document, so its own writes aren't taken for
  // the view's.
  bool writing_ = false;
  // Set from the view's change until its words are taken in.
  bool pending_ = false;
  // Whether the words were cut when the view's change came.
  bool cutBefore_ = false;
  double fittedWidth_ = -1;
  // The words as the view gave them, before any cut.
  QTextDocumentFragment whole_;
  // The words shown once cut.
  QString shown_;
};

}  // namespace korvessan
