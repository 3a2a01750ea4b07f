#pragma once

// What the last commit on one connection wrote: the film document, its stored
// bytes and the text of each clip. The next commit compares the state row's
// bytes with these before it trusts the document, so a film changed by anyone
// else is decoded as always; and it re-encodes only the clips that changed.
// A film of thousands of clips otherwise spends most of each commit decoding
// and encoding clips no one touched.
//
// Reading and comparing the state row's bytes (megabytes, for such a film)
// is skipped when nothing can have written them since: see `unchanged`.

#include "core/model/Project.hpp"

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class Database;

class DocumentMemo {
public:
  // A copy of the remembered document, unread, when the connection's last
  // commit through this memo is the film's newest revision (it wasn't rolled
  // back), no other connection has committed since (SQLite's data version)
  // and this one has changed no row since (its count of changes).
  std::optional<Project> unchanged(Database& db) const;

  // At the end of a commit's work, after its last write: what `unchanged`
  // holds the connection to.
  void noteWritten(Database& db);

  // A copy of the remembered document when `stored` are exactly its bytes.
  std::optional<Project> document(std::string_view stored) const;

  // The stored bytes of `document`, the same as a whole encoding gives
  // (failing the same way on a number that isn't finite), and remembers the
  // document. `document` is left as it was.
  std::string encode(Project& document);

  // The bytes `encode` gave, handed back once they are written (megabytes,
  // not worth a copy): what a later state row is compared with.
  void keep(std::string bytes);

  // Forgets everything (after a failure that may have left it half made).
  void clear();

private:
  struct Marks {
    int64_t dataVersion = 0;
    int64_t changes = 0;
    bool operator==(const Marks&) const = default;
  };
  static Marks marksOf(Database& db);

  std::optional<Marks> written_;
  std::string bytes_;
  std::optional<Project> document_;
  // By sequence of `document_`, by clip: the clip's JSON text.
  std::vector<std::vector<std::string>> clipTexts_;
};

}  // namespace korvessan
