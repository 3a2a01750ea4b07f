// The film model's prep actions; the store operations record their own events.
#include "app/models/FilmPrep.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmOnMain.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/prep/FinalDraft.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <poppler-document.h>
#include <poppler-page.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Works byte by byte. The cast to unsigned char matters: std::tolower is undefined for negative
// values, which is what bytes from 0x80 up become where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// "*.[mM][dD]": the desktop's panels match name patterns case by case.
std::string anyCase(std::string_view extension) {
  // The pattern supplies the dot itself, so extensions come in without one. A character without
  // case is simply doubled: "mp4" gives "*.[mM][pP][44]", which still matches the 4.
  std::string pattern = "*.";
  for (char c : extension) {
    pattern += '[';
    pattern += char(std::tolower(static_cast<unsigned char>(c)));
    pattern += char(std::toupper(static_cast<unsigned char>(c)));
    pattern += ']';
  }
  return pattern;
}

// Builds one panel entry in Qt's form, label first and patterns in brackets parted by spaces:
// "Plain text" with txt and md gives "Plain text (*.[tT][xX][tT] *.[mM][dD])".
std::string filterOf(const std::string& label, const std::vector<std::string>& extensions) {
  std::string filter = label + " (";
  for (size_t i = 0; i < extensions.size(); ++i) filter += (i ? " " : "") + anyCase(extensions[i]);
  return filter + ")";
}

// None means the file couldn't be opened or the read broke off. An empty file is not a failure:
// copying nothing sets the fail bit on the output stream, not on `in`, so the result is an empty
// string.
std::optional<std::string> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// Walks the text one code point at a time: the lead byte tells how many continuation bytes follow
// and gives the top bits of the point, each continuation byte adds six more, and the finished
// point is checked for range. ScriptFile::text relies on the answer to choose between taking the
// bytes as they are and converting them.
bool validUTF8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, point = c & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text fails here before the loop below could read past it.
    if (i + more >= text.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      // The euro sign, E2 82 AC: the lead leaves 2, then 2 × 64 + 2 = 130, then 130 × 64 + 44 =
      // 8364, which is U+20AC.
      point = (point << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and points past the last.
    if ((more == 1 && point < 0x80) || (more == 2 && point < 0x800) || (more == 3 && point < 0x10000) ||
        (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
      return false;
    i += more + 1;
  }
  return true;
}

// Every Latin 1 byte is the code point of the same number, so no input can fail. Those from 0x80
// up take two bytes in UTF-8: 0xE9 (é) becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Goes through QString because capitals beyond ASCII need whole characters, not bytes: “é” is two
// bytes in UTF-8, and the result may be longer than the text, as “ß” becomes “SS”.
std::string upper(const std::string& text) {
  return QString::fromStdString(text).toUpper().toStdString();
}

std::string fileName(const fs::path& file) {
  return file.filename().string();
}

// The whole file, or the read's own failure in the system's words.
std::string readBytesOrFail(const fs::path& file) {
  // Takes the error number as an argument, so that the caller picks the moment errno is read; a
  // later system call may overwrite it.
  const auto failed = [&](int err) {
    return KorvessanError("file_error", "Couldn’t read " + fileName(file) + ": " + std::strerror(err) + ".");
  };
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw failed(errno);
  std::string bytes;
  char chunk[65536];
  // One read may return less than the chunk, so only a return of 0 ends the file. A read
  // interrupted by a signal (EINTR) is tried again, not reported.
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Kept before the close below, which can set errno itself and would put the wrong reason in
      // the message.
      const int err = errno;
      ::close(fd);
      throw failed(err);
    }
    bytes.append(chunk, size_t(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

// --- Files ------------------------------------------------------------------

std::optional<std::string> PdfText::string(const fs::path& file) {
  // The loader hands over a raw pointer, owned here from the start; it is null when the file
  // doesn't open as a PDF. A document still locked by a password counts as unreadable too. A PDF
  // that opens but holds no text gives an empty string instead of none.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
  if (!document || document->is_locked()) return std::nullopt;
  std::string joined;
  bool first = true;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    const auto bytes = page->text().to_utf8();
    // A page without text reads as its line breaks alone.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
      continue;
    if (!first) joined += "\n\n";
    // The page is added whole before the limit is tested, so a text that stops early is longer
    // than the limit, not trimmed to it.
    joined.append(bytes.begin(), bytes.end());
    // Pages of text past what a script may hold are not read.
    if (joined.size() > ScriptImport::textLimit) break;
    first = false;
  }
  return joined;
}

// The extension, in any letter case, chooses the reader: PDF pages, Final Draft turned to
// Fountain, and everything else as plain text. Each failure is thrown, and bringScript turns it
// into the message the director sees.
std::string ScriptFile::text(const fs::path& file) {
  const std::string extension = lower(file.extension().string());
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // The size is checked before anything is read, so an oversized file never reaches memory. When
  // the size itself can't be told, the check is passed over and the reading below reports what is
  // wrong.
  if (!ec && size > ScriptImport::fileLimit) throw ScriptImport::tooLarge(fileName(file), size, false);
  if (extension == ".pdf") {
    auto text = PdfText::string(file);
    // No document and a document without text end in the same message.
    if (text && !text->empty()) return *text;
    throw KorvessanError("script_unreadable", fileName(file) + " has no text Korvessan can read.");
  }
  if (extension == ".fdx") return FinalDraft::fountain(readBytesOrFail(file));
  auto bytes = readBytes(file);
  if (!bytes) throw KorvessanError("script_unreadable", "Korvessan can’t read " + fileName(file) + ".");
  if (validUTF8(*bytes)) return *bytes;
  // UTF-8 has to be tried first, since Latin 1 accepts any bytes. “café” saved with a final 0xE9
  // fails as UTF-8, because that lead byte calls for two more, and is converted here.
  return latin1(*bytes);
}

std::string StyleNames::name(const std::string& styleID) {
  // Kept for the life of the process. A known id is answered without touching the disk, while an
  // unknown one lists the folder again on each call, so a style added later is found.
  static std::map<std::string, std::string> names;
  if (!names.count(styleID)) {
    try {
      for (const Style& style : StyleLibrary::list(LibraryFolders::stylesFolder())) names[style.id] = style.name;
    } catch (const std::exception&) {
      // An unreadable folder names nothing; the id still reads below.
    }
  }
  if (auto found = names.find(styleID); found != names.end()) return found->second;
  std::string out;
  // True at the start of each word; a space sets it again for the next letter. “warm-GRAIN” reads
  // “Warm Grain”.
  bool start = true;
  for (char c : styleID) {
    if (c == '-') c = ' ';
    const auto u = static_cast<unsigned char>(c);
    out += start ? char(std::toupper(u)) : char(std::tolower(u));
    start = std::isspace(u) != 0;
  }
  return out;
}

// --- The film's kind and the panels ------------------------------------------

ScriptKind FilmPrep::scriptKind() const {
  const auto& script = film_.script();
  return script && script->kind ? *script->kind : ScriptKind::script;
}

const std::vector<std::string>& FilmPrep::scriptTypes() {
  static const std::vector<std::string> types{
      filterOf("Scripts and stories", {"md", "markdown", "txt", "fountain", "fdx", "pdf"}),
      filterOf("Plain text", {"txt", "md", "markdown", "fountain"}),
      filterOf("PDF", {"pdf"}),
      filterOf("Final Draft", {"fdx"}),
  };
  return types;
}

std::optional<ScriptKind> FilmPrep::askKind(PlatformServices& platform, const fs::path& file) {
  AlertRequest request;
  request.message = "Is “" + fileName(file) + "” a script or a story?";
  request.informative =
      "A script is said as written: its words are what we hear. A story is what happens: the editor lays out what "
      "we see and hear, beat by beat, and any talking is found on the day.";
  request.buttons = {"Script", "Story", "Cancel"};
  // The answers follow the order of the buttons above, so the two must change together. Any other
  // answer counts as Cancel.
  switch (platform.alert(request)) {
    case 0:
      return ScriptKind::script;
    case 1:
      return ScriptKind::story;
    default:
      return std::nullopt;
  }
}

// --- Bringing a script in ----------------------------------------------------

void FilmPrep::bringScript(const fs::path& file, std::optional<ScriptKind> given) {
  if (!film_.runtime()) return;
  // Without a kind given, the film keeps the one it has.
  const ScriptKind kind = given.value_or(scriptKind());
  const auto& script = film_.script();
  // Settled before the import starts, against the script the film has now. Only a script of the
  // same kind makes this a new draft; a story read over a script is announced as a fresh story.
  const bool newDraft = script && script->kind.value_or(ScriptKind::script) == kind;
  // A long file takes a while to read; the window goes on answering meanwhile.
  ++bringing_;
  // The model may be gone by the time the file is read, and a QPointer then turns null instead of
  // dangling. The runtime is captured as a shared handle so that the store outlives the work on
  // the pool's thread.
  QPointer<FilmModel> model = &film_;
  QThreadPool::globalInstance()->start([model, runtime = film_.sharedRuntime(), file, kind, newDraft] {
    // An exception must not leave the pool's thread, so the failure travels back as text; none
    // means the script is in the store.
    std::optional<std::string> failure;
    try {
      const std::string text = ScriptFile::text(file);
      runtime->store().prep().importScript(text, fileName(file), file.string(), kind);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    onMain(model, [failure, kind, newDraft](FilmModel& m) { m.prep().broughtIn(failure, kind, newDraft); });
  });
}

// The second half of bringScript, run on the main thread once for each file started there. It
// takes the file off the count first, so that a failure doesn't leave it counted as still coming
// in.
void FilmPrep::broughtIn(const std::optional<std::string>& failure, ScriptKind kind, bool newDraft) {
  bringing_ = std::max(0, bringing_ - 1);
  if (failure) {
    film_.state().setError(*failure);
    return;
  }
  film_.rooms().go(Room::script, true);
  film_.refresh(true);
  const bool story = kind == ScriptKind::story;
  Toast toast;
  if (newDraft) {
    toast =
        Toast::make("New draft brought in", story ? "Beats whose part of the story didn’t change keep their picture."
                                                  : "Rows whose words didn’t change keep their picture.");
  } else if (story) {
    toast = Toast::make("Story brought in", "The editor lays out what we see and hear, beat by beat.");
    toast.editor = true;
  } else {
    toast = Toast::make("Script brought in", "The editor writes what we see under every line.");
    toast.editor = true;
  }
  film_.layers().setToast(toast);
}

void FilmPrep::chooseScript(std::optional<ScriptKind> given) {
  if (!film_.platform) return;
  // Fixed before the panel opens and passed on, so the title the director sees and the kind
  // brought in agree.
  const ScriptKind kind = given.value_or(scriptKind());
  std::string title = film_.script()              ? "Bring in a new draft"
                      : kind == ScriptKind::story ? "Bring in a story"
                                                  : "Bring in a script";
  PanelRequest request(PanelRequest::Mode::openFile, std::move(title));
  request.nameFilters = scriptTypes();
  request.kind = "script";
  if (auto file = film_.platform->choosePath(request)) bringScript(*file, kind);
}

void FilmPrep::readAgain(ScriptKind kind) {
  const auto& script = film_.script();
  if (!script || !script->source) return;
  if (script->kind.value_or(ScriptKind::script) == kind) return;
  // A copy, since the alert below waits for an answer and the film's script may be replaced
  // meanwhile; nothing after the alert reads `script`.
  const ScriptSource source = *script->source;
  std::error_code missing;
  // A source without a path, or whose file is gone or can't be looked up, sends the director to
  // the panel to pick it, with the new kind already settled.
  if (!source.path || !fs::exists(*source.path, missing)) {
    chooseScript(kind);
    return;
  }
  // Only rows with a picture written are lost work. With none, the script is read again without
  // asking.
  const auto written =
      std::count_if(script->rows.begin(), script->rows.end(), [](const AVRow& row) { return !row.picture.isEmpty(); });
  const bool story = kind == ScriptKind::story;
  if (written > 0) {
    if (!film_.platform) return;
    AlertRequest request;
    request.message = "Read “" + source.fileName + "” as a " + (story ? "story" : "script") + "?";
    request.informative = std::string(story ? "Its rows start again as the story’s beats, and the editor lays out "
                                              "what we see and hear."
                                            : "Its rows start again as the script’s lines, and the editor writes "
                                              "what we see under them.") +
                          " The " + (written == 1 ? std::string("picture") : std::to_string(written) + " pictures") +
                          " written so far and the notes on them go.";
    request.buttons = {story ? "Read as a Story" : "Read as a Script", "Cancel"};
    if (film_.platform->alert(request) != 0) return;
  }
  // Comes after the answer, so Cancel leaves a running script job alone, and before the import, so
  // the job isn't at work on rows about to be replaced.
  film_.runs().stopPrep(EditorJob::script, film_.runsLink());
  bringScript(fs::path(*source.path), kind);
}

void FilmPrep::moveRow(const std::string& rowID, int by) {
  const auto& script = film_.script();
  if (!script) return;
  const auto& rows = script->rows;
  auto at = std::find_if(rows.begin(), rows.end(), [&](const AVRow& row) { return row.id == rowID; });
  if (at == rows.end()) return;
  // Signed arithmetic, so that moving the first row up gives −1 and is caught below instead of
  // wrapping round.
  const auto target = (at - rows.begin()) + by;
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(rows.size())) return;
  ToolRuntime* runtime = film_.runtime();
  if (!runtime) return;
  // The store is told which row this one should come before; none stands for the end. Of A B C D,
  // moving C up puts it before B, the row at the target. Moving B down has to name D, the row
  // after the target, since “before C” is where B already stands.
  std::optional<std::string> before;
  if (by < 0)
    before = rows[size_t(target)].id;
  else if (target + 1 < static_cast<std::ptrdiff_t>(rows.size()))
    before = rows[size_t(target) + 1].id;
  tryStore(film_, [&] { runtime->store().prep().moveRow(rowID, before); });
  film_.refresh(true);
}

// --- Footage for a planned shot -----------------------------------------------

void FilmPrep::chooseFootage(const std::string& shotID) {
  if (!film_.platform) return;
  // The footage sets may hold extensions with their dot, and filterOf writes its own, so the dot
  // is dropped here.
  auto extensions = [](const std::set<std::string, std::less<>>& set) {
    std::vector<std::string> out;
    for (const auto& e : set) out.push_back(e.front() == '.' ? e.substr(1) : e);
    return out;
  };
  PanelRequest request(PanelRequest::Mode::openFile, "Choose the footage");
  request.kind = "footage";
  std::vector<std::string> all;
  for (const auto* set : {&FootageFiles::video(), &FootageFiles::still(), &FootageFiles::sound()}) {
    auto some = extensions(*set);
    all.insert(all.end(), some.begin(), some.end());
  }
  request.nameFilters = {filterOf("Movies, pictures and sound", all)};
  if (auto file = film_.platform->choosePath(request)) attachFootage(shotID, *file);
}

// One look for the imported file among the film's assets. True once it is attached to the shot;
// false means it isn't there yet, and attachFootage's timer looks again. Assets listed in `before`
// are passed over, so only one that has appeared since can match.
bool FilmPrep::lookForFootage(const std::string& shotID, const fs::path& file, const std::vector<std::string>& before) {
  ToolRuntime* runtime = film_.runtime();
  const Project project = runtime->store().read();
  // Normalised as text alone, so “/a/./b.mov” and “/a/b.mov” compare equal; links on the disk
  // aren't followed.
  const fs::path wanted = file.lexically_normal();
  const bool copies = AppPreferences::string(AppPreferences::Key::footageImport) == "copy";
  std::error_code failed;
  const auto wantedSize = fs::file_size(file, failed);
  for (const MediaAsset& asset : project.assets) {
    if (std::find(before.begin(), before.end(), asset.id) != before.end()) continue;
    const fs::path path = fs::path(asset.path).lexically_normal();
    bool same = path == wanted;
    // A copy lies in the film's folder under the file's name (or a numbered
    // one) with the file's bytes.
    if (!same && copies && !failed && path.extension() == wanted.extension() &&
        path.stem().string().rfind(wanted.stem().string(), 0) == 0) {
      std::error_code unread;
      // A size that can't be read comes back as the same largest number each time, so two failures
      // would look like equal sizes. `failed` above and `unread` here rule that out.
      same = fs::file_size(path, unread) == wantedSize && !unread;
    }
    if (!same) continue;
    runtime->store().prep().attachFootage(shotID, asset.id, std::nullopt);
    film_.refresh(true);
    return true;
  }
  return false;
}

void FilmPrep::attachFootage(const std::string& shotID, const fs::path& file) {
  ToolRuntime* runtime = film_.runtime();
  if (!runtime) return;
  // Must be noted before the import begins, or the new asset could be listed among the old ones
  // and never be matched.
  std::vector<std::string> before;
  try {
    for (const MediaAsset& asset : runtime->store().read().assets) before.push_back(asset.id);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    return;
  }
  film_.imports().importFootage({file}, {}, false);
  // A child of the film model, so the looks end with it. Each way out of the look below stops the
  // timer and leaves its deletion to the event loop, as it is still inside its own signal.
  auto* timer = new QTimer(&film_);
  timer->setInterval(250);
  // Shared, because the look is copied into the connection and can't change a plain number it
  // captured by value.
  auto looks = std::make_shared<int>(0);
  auto look = [this, timer, looks, shotID, file, before] {
    try {
      if (lookForFootage(shotID, file, before)) {
        timer->deleteLater();
        timer->stop();
        return;
      }
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
      timer->stop();
      timer->deleteLater();
      return;
    }
    // The fortieth look without a match gives up, about ten seconds after the import began (40 ×
    // 250 ms).
    if (++*looks >= 40) {
      film_.state().setError("Korvessan couldn’t bring in " + fileName(file) + ".");
      timer->stop();
      timer->deleteLater();
    }
  };
  QObject::connect(timer, &QTimer::timeout, timer, look);
  timer->start();
}

void FilmPrep::updateBreakdownFromScript() {
  if (film_.runs().updateBreakdown(film_.runsLink())) return;
  Toast toast = Toast::make("The editor isn’t set up", "Choose who edits in Settings › Engines, then try again.");
  film_.layers().setToast(toast);
}

std::map<std::string, ShotCoverage> FilmPrep::shotCoverage() const {
  if (!film_.breakdown()) return {};
  return PrepStore::coverage(*film_.breakdown(), film_.dailies());
}

// --- The shoot list -----------------------------------------------------------

std::string FilmPrep::shootList() const {
  const auto& breakdown = film_.breakdown();
  if (!breakdown) return {};
  const auto coverage = shotCoverage();
  std::vector<std::string> lines;
  lines.push_back((film_.project() ? film_.project()->name : std::string("Film")) + " · Shoot list");
  lines.emplace_back();
  std::vector<BreakdownSetup> setups = breakdown->setups;
  // Sorts a copy, leaving the breakdown's own order alone; setups with the same number keep the
  // order they had.
  std::stable_sort(setups.begin(), setups.end(),
                   [](const BreakdownSetup& a, const BreakdownSetup& b) { return a.number < b.number; });
  for (const BreakdownSetup& setup : setups) {
    std::vector<BreakdownShot> shots;
    for (BreakdownShot& shot : breakdown->shotsIn(setup.id))
      if (shot.source == ShotSource::shoot || shot.source == ShotSource::screen || shot.source == ShotSource::sound)
        shots.push_back(std::move(shot));
    // A setup with nothing to shoot, screen or record leaves no heading behind.
    if (shots.empty()) continue;
    std::string heading = std::to_string(setup.number) + "  " + upper(setup.name);
    if (setup.needs) heading += "  —  " + *setup.needs;
    lines.push_back(std::move(heading));
    for (const BreakdownShot& shot : shots) {
      auto found = coverage.find(shot.id);
      const bool got = found != coverage.end() && found->second.kind == ShotCoverage::Case::got;
      std::string line = std::string("  ") + (got ? "✓" : "☐") + " " + shot.code + "  " + shot.what;
      if (shot.size || shot.move) {
        // Size and move are each optional: both read “(size · move)”, one alone stands without the
        // dot, and neither leaves out the brackets.
        std::string plan = shot.size ? label(*shot.size) : std::string();
        if (shot.move) plan += (plan.empty() ? "" : " · ") + label(*shot.move);
        line += "  (" + plan + ")";
      }
      line += "  " + Timecode::duration(shot.seconds);
      lines.push_back(std::move(line));
      if (shot.how) lines.push_back("       " + *shot.how);
    }
    lines.emplace_back();
  }
  lines.push_back("Say the shot and take at the head of each take: “2C, take one.”");
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

void FilmPrep::printShootList(QPrinter& printer) const {
  printText(shootList(), printer);
}

void FilmPrep::printText(const std::string& text, QPrinter& printer) {
  QTextDocument document;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(10);
  font.setWeight(QFont::Normal);
  document.setDefaultFont(font);
  document.setPlainText(QString::fromStdString(text));
  // Laid out 540 points wide at 72 to the inch and scaled to the page's
  // width, from the top, not centred. Each page holds what its own height
  // takes at that scale, broken between lines: a fixed 720-point slice
  // scaled up ran past the foot of a page shorter than it.
  document.documentLayout()->setPaintDevice(&printer);
  // At 1200 dots to the inch a point is about 16.67 device pixels, so the text is laid out 9000
  // wide. On a printable area of 9900 by 13200 the scale is 1.1 and each page of the layout is
  // 12000 high, which fills the sheet once scaled.
  const double pointsToDevice = printer.resolution() / 72.0;
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  const double scale = page.width() / (540 * pointsToDevice);
  document.setPageSize(QSizeF(540 * pointsToDevice, page.height() / scale));
  QPainter painter(&printer);
  if (!painter.isActive()) return;
  const QSizeF sheet = document.pageSize();
  const int pages = document.pageCount();
  for (int i = 0; i < pages; ++i) {
    // The painter starts on the first sheet, so a new one is asked for only between pages; asking
    // after each would end on a blank sheet.
    if (i > 0) printer.newPage();
    painter.save();
    painter.scale(scale, scale);
    // Applied after the scale, so the shift is in the layout's own units: it brings the top of
    // page i to the top of the sheet, and the rectangle below keeps its neighbours from being
    // drawn.
    painter.translate(0, -sheet.height() * i);
    document.drawContents(&painter, QRectF(0, sheet.height() * i, sheet.width(), sheet.height()));
    painter.restore();
  }
}

void FilmPrep::printShootList() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer);
  dialog.setWindowTitle("Print the shoot list");
  if (dialog.exec() != QDialog::Accepted) return;
  printShootList(printer);
}

}  // namespace korvessan
