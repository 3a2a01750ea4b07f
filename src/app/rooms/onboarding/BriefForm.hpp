#pragma once

// The brief form's own rules, kept out of its view so they can be checked:
// reading a typed length, telling a quoted must-keep from a moment, making a
// reference of a dropped or chosen file or link, and wrapping chips onto rows.

#include "core/directing/Brief.hpp"

#include <QUrl>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::BriefForm {

// The field with the keyboard, in the form's order.
enum class Field { title, logline, feeling, lengthMin, lengthMax, audience, tag, avoid };

// A typed length in seconds: colon-separated pieces, the last one seconds
// and each before worth sixty of the next; a lone number is minutes. Pieces
// are decimal numbers with spaces or tabs around them. None for a text that
// isn't a length, and for a sum too large to be a number of seconds.
std::optional<double> seconds(std::string_view text);

// A must-keep ending as a spoken line ends: . ? ! ” or ".
bool isQuote(std::string_view text);

// A new reference for a file (its name without the extension, its path) or
// a link (host and path as written, the whole link), with an empty reason.
// `written` is the link as it came (a dropped list's line): Qt's own forms
// lower-case the host and decode escapes of unreserved characters.
BriefReference reference(const QUrl& url, const QString& written = {});

// A link's host, then its path, each as written in `link`: no scheme, user,
// port, query or fragment.
std::string hostAndPath(std::string_view link);

struct Size {
  double width = 0;
  double height = 0;
};
struct Flowed {
  std::vector<Size> origins;  // top-left corners, x in `width`, y in `height`
  Size size;
};
// Chips left to right, wrapping to a new row only when an item that isn't
// first on its row would pass `available`; none means one row.
Flowed flow(const std::vector<Size>& items, double spacing, std::optional<double> available);

// The text up to and including its `count`th . ? or !, spaces and tabs
// trimmed.
std::string firstSentences(std::string_view text, int count);

}  // namespace korvessan::BriefForm
