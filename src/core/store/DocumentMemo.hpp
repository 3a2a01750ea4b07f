#pragma once

// What the last commit on one connection wrote: the film document, its stored
// bytes and the text of each clip. The next commit compares the state row's
// bytes with these before it trusts the document, so a film changed by anyone
// else is decoded as always; and it re-encodes only the clips that changed.
// A film of thousands of clips otherwise spends most of each commit decoding
// and encoding clips no one touched.

#include "core/model/Project.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class DocumentMemo {
public:
  // A copy of the remembered document when `stored` are exactly its bytes.
  std::optional<Project> document(std::string_view stored) const;

  // The stored bytes of `document`, the same as a whole encoding gives
  // (failing the same way on a number that isn't finite), and remembers them.
  // `document` is left as it was.
  std::string encode(Project& document);

  // Forgets everything (after a failure that may have left it half made).
  void clear();

private:
  std::string bytes_;
  std::optional<Project> document_;
  // By sequence of `document_`, by clip: the clip's JSON text.
  std::vector<std::vector<std::string>> clipTexts_;
};

}  // namespace korvessan
