/*
 * Turns what is typed or picked for a brief into values: a length in seconds, a reference with
 * title and path, or a text's opening sentences. It also places items in wrapping rows. The
 * functions keep no state and can be called in any order; reference() leans on hostAndPath() for
 * titles of typed links, and seconds() returns nothing for text it can't read.
 */
#include "app/rooms/onboarding/BriefForm.hpp"

#include "core/Ids.hpp"
#include "core/text/Unicode.hpp"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan::BriefForm {

namespace {

// Digits with a fraction, a sign and an exponent only: the parser would
// otherwise also take "inf", "nan" and, after a sign, more than a number.
std::optional<double> number(std::string_view text) {
  const std::string trimmed = text::trimmedOfSpaces(text);
  std::string_view piece = trimmed;
  if (piece.empty()) return std::nullopt;
  for (char c : piece)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) return std::nullopt;
  bool negative = false;
  // std::from_chars takes no leading plus, so the sign is taken off by hand and applied at the
  // end.
  if (piece.front() == '+' || piece.front() == '-') {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  // A second sign is refused here, because from_chars would accept the minus left over from "+-5".
  if (piece.empty() || piece.front() == '+' || piece.front() == '-') return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::general);
  // The whole piece must be used up: "1.2.3" stops after 1.2 and is refused, as is a value out of
  // range.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

// A lone number is minutes, so "2" gives 120. With colons the last piece is seconds: "1:30" gives
// 1 × 60 + 30 = 90, and "1:02:03" gives (1 × 60 + 2) × 60 + 3 = 3723. One unreadable piece voids
// the whole text.
std::optional<double> seconds(std::string_view text) {
  std::vector<double> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) colon = text.size();
    const std::string_view piece = text.substr(start, colon - start);
    if (!piece.empty()) {
      const auto n = number(piece);
      if (!n) return std::nullopt;
      pieces.push_back(*n);
    }
    start = colon + 1;
  }
  if (pieces.empty()) return std::nullopt;
  double total = 0;
  if (pieces.size() == 1) {
    total = pieces.front() * 60;
  } else {
    for (size_t i = 0; i + 1 < pieces.size(); ++i) total = (total + pieces[i]) * 60;
    total += pieces.back();
  }
  // A sum past the largest number can't be stored and is no length.
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

// Judges by the ending alone, so a trailing space after the mark makes it false.
bool isQuote(std::string_view text) {
  if (text.empty()) return false;
  static constexpr std::string_view closingQuote = "\u201D";
  // Byte-wise, a mark combining with the last character ends the text in its
  // own bytes, so it never reads as one of these.
  if (text.ends_with(closingQuote)) return true;
  const char last = text.back();
  return last == '.' || last == '?' || last == '!' || last == '"';
}

// Drops the scheme, user part, port, query and fragment. An authority "u@h:80" followed by "/p?q"
// comes out as "h/p".
std::string hostAndPath(std::string_view link) {
  const size_t colon = link.find(':');
  std::string_view rest = colon == std::string_view::npos ? link : link.substr(colon + 1);
  std::string_view host;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // With no delimiter found, the search gives npos and the minimum falls back to the full
    // length.
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A port follows the last colon, outside an address in brackets.
    if (const size_t port = authority.rfind(':');
        port != std::string_view::npos && authority.find(']', port) == std::string_view::npos)
      authority = authority.substr(0, port);
    host = authority;
  }
  const std::string_view path = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
  return std::string(host) + std::string(path);
}

BriefReference reference(const QUrl& url, const QString& written) {
  BriefReference made;
  made.id = "ref-" + text::lowercased(newUpperUUID());
  // For a file only the last suffix is dropped from the title: "cut.v2.mov" becomes "cut.v2".
  if (url.isLocalFile()) {
    const QString path = url.toLocalFile();
    made.title = QFileInfo(path).completeBaseName().toStdString();
    made.path = path.toStdString();
  } else if (const QString link = written.trimmed(); !link.isEmpty() && QUrl(link) == url) {
    made.title = hostAndPath(link.toStdString());
    made.path = link.toStdString();
  } else {
    made.title = (url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded)).toStdString();
    made.path = QString::fromUtf8(url.toEncoded()).toStdString();
  }
  return made;
}

// Without a width the limit is infinite and all items share one row. With 100 available and
// spacing 10, widths 60 and 30 fill a row exactly, and a following 40 wraps.
Flowed flow(const std::vector<Size>& items, double spacing, std::optional<double> available) {
  Flowed out;
  const double limit = available.value_or(INFINITY);
  double x = 0, y = 0, h = 0, w = 0;
  for (const Size& s : items) {
    // Requiring x > 0 keeps an item wider than the limit at the start of its row instead of
    // wrapping it again.
    if (x > 0 && x + s.width > limit) {
      y += h + spacing;
      x = 0;
      h = 0;
    }
    out.origins.push_back({x, y});
    x += s.width + spacing;
    // x already includes the gap after this item, which is no part of the row's width.
    w = std::max(w, x - spacing);
    h = std::max(h, s.height);
  }
  // A given width is reported in full, even when the rows are narrower.
  out.size = {available.value_or(w), y + h};
  return out;
}

// Each mark counts by itself, so "..." uses up three. With a count of 2, "Hi. Go! Now" gives "Hi.
// Go!"; with fewer marks than asked for, the whole text is kept.
std::string firstSentences(std::string_view text, int count) {
  int ends = 0;
  size_t cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' || c == '?' || c == '!') {
      if (++ends == count) {
        cut = i + 1;
        break;
      }
    }
  }
  return text::trimmedOfSpaces(text.substr(0, cut));
}

}  // namespace korvessan::BriefForm
