#pragma once

// The director's prep actions that belong to no single view: bringing a
// script or story in, reading it again as the other kind, moving a row,
// attaching footage the director has to a planned shot, asking the editor to
// bring the breakdown up to date, the shots' coverage and the shoot list.
// Owned by the film model and reached as `film.prep()`; every store change
// records its own event, so nothing here writes one.

#include "app/models/FilmValues.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace korvessan {

class FilmModel;
class PlatformServices;

class FilmPrep {
public:
  explicit FilmPrep(FilmModel& film) : film_(film) {}

  // The film's kind; a film without a script, or an unset kind, is a script.
  ScriptKind scriptKind() const;
  // The script panels' name filters: every letter case of md, markdown, txt,
  // fountain, fdx and pdf.
  static const std::vector<std::string>& scriptTypes();
  // Script or story, asked in a modal alert; none on Cancel.
  static std::optional<ScriptKind> askKind(PlatformServices& platform, const std::filesystem::path& file);

  // Reads and brings the file in off the main thread, then shows the script
  // room and its toast, or the failure, on the main thread; returns at once.
  void bringScript(const std::filesystem::path& file, std::optional<ScriptKind> kind);
  // How many files are being brought in now.
  int bringing() const { return bringing_; }
  void chooseScript(std::optional<ScriptKind> kind);
  void readAgain(ScriptKind kind);
  // −1 up, +1 down; off either end nothing happens at all.
  void moveRow(const std::string& rowID, int by);
  void chooseFootage(const std::string& shotID);
  // Imports the file and, once its asset shows up (40 looks 0.25 s apart),
  // attaches it to the shot; returns at once.
  void attachFootage(const std::string& shotID, const std::filesystem::path& file);
  void updateBreakdownFromScript();
  // Shot id to coverage against the dailies, worked out on each read.
  std::map<std::string, ShotCoverage> shotCoverage() const;

  std::string shootList() const;
  // Through the print panel; `printer` given, straight into it.
  void printShootList();
  void printShootList(QPrinter& printer) const;
  // Any text as the shoot list prints, straight into `printer`.
  static void printText(const std::string& text, QPrinter& printer);

  // The main button of the script and the breakdown rooms (FilmPrepPrimary.cpp).
  std::optional<PrimaryAction> scriptPrimary();
  std::optional<PrimaryAction> breakdownPrimary();

private:
  void broughtIn(const std::optional<std::string>& failure, ScriptKind kind, bool newDraft);
  bool lookForFootage(const std::string& shotID, const std::filesystem::path& file,
                      const std::vector<std::string>& before);

  FilmModel& film_;
  int bringing_ = 0;
};

// The text of a script file: PDF pages, Final Draft as Fountain, else UTF-8
// or ISO Latin 1.
namespace ScriptFile {
std::string text(const std::filesystem::path& file);
}

// The PDF's page texts joined by a blank line, pages without text left out;
// none when the file isn't a PDF that opens.
namespace PdfText {
std::optional<std::string> string(const std::filesystem::path& file);
}

// A style's display name, from the shared styles folder; an id no style has
// reads with spaces and capitals.
namespace StyleNames {
std::string name(const std::string& styleID);
}

}  // namespace korvessan
