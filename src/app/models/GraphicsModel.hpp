#pragma once

// The film's motion graphics as the window shows them: the list the store
// holds, the graphic an answer made, the words being typed in the open words
// popover, and the director's change of a graphic's words with its undo.
// Main thread; the web graphics maker draws on a thread of the model's own,
// one change or put-back after another in the order they were asked, and
// the results come back here.

#include "app/models/FilmSubModel.hpp"
#include "core/assets/Graphics.hpp"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
struct ReviewComment;

class GraphicsModel : public FilmSubModel {
  Q_OBJECT
public:
  explicit GraphicsModel(QObject* parent = nullptr);
  ~GraphicsModel() override;

  // From the film's store; a failed read keeps what is shown.
  void refresh(FilmModel& film);

  const std::vector<Graphic>& graphics() const { return graphics_; }
  void setGraphics(std::vector<Graphic> graphics);
  // Graphics whose change or put-back is being drawn now.
  const std::set<std::string>& rendering() const { return rendering_; }
  // The note whose words popover is open (at most one a film).
  const std::optional<std::string>& wordsNoteID() const { return wordsNoteID_; }
  void setWordsNoteID(std::optional<std::string> id);
  // Slot key → what the open popover holds.
  const std::map<std::string, std::string>& draft() const { return draft_; }
  void setDraft(std::map<std::string, std::string> draft);
  // Opens the popover on the note with the graphic's words; closing it
  // without sending leaves nothing behind.
  void openWords(const std::string& noteID, const Graphic& graphic);
  void closeWords();

  // The first graphic made for the note, in store order.
  std::optional<Graphic> graphicFor(const ReviewComment& note) const;
  // Keeps the text, cut to the slot's length in user-perceived characters.
  void type(const std::string& text, const GraphicWord& slot);
  // Sends the draft's changed words and closes the popover. A change that
  // fails opens it again on its note with the words sent (unless another
  // popover opened meanwhile) and the error in the film's line.
  void changeWords(FilmModel& film, const Graphic& graphic);
  // Brings a version's words and movie back: the step undo and redo run.
  // `summary` is "Put back" or "You changed".
  void put(FilmModel& film, const Graphic& version, const std::string& summary);

  // Waits for every change and put-back asked so far (tests, closing).
  void waitForDone();

Q_SIGNALS:
  void graphicsChanged();
  void renderingChanged();
  void wordsNoteIDChanged();
  void draftChanged();

private:
  void begin(const std::string& name);
  void end(const std::string& name);

  std::vector<Graphic> graphics_;
  std::set<std::string> rendering_;
  std::map<std::string, int> running_;  // name → changes and put-backs not ended
  std::optional<std::string> wordsNoteID_;
  std::map<std::string, std::string> draft_;
  // One thread keeps every graphic's changes in the order they were asked.
  QThreadPool maker_;
};

}  // namespace korvessan
