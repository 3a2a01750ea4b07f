#pragma once

// The search behind the Find missing footage sheet: given the film's offline
// takes and a folder, it walks that folder (then the rest of its volume) for
// files named as the takes' files, measures each by its playing length, and
// marks every take found, present with another length, or not found. The
// walk and the measuring run on a worker; each result comes back to the main
// thread tagged with its search's generation, so a search cancelled or
// replaced changes nothing more. The search writes nothing to the film.

#include "core/directing/Dailies.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/store/Relink.hpp"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace korvessan {

class RelinkSearch : public QObject {
  Q_OBJECT
public:
  struct Found {
    AssetRelink relink;
    bool operator==(const Found&) const = default;
  };
  struct WrongLength {
    std::string path;  // the last file of that name measured
    bool operator==(const WrongLength&) const = default;
  };
  struct Waiting {
    bool operator==(const Waiting&) const = default;
  };
  struct Searching {
    bool operator==(const Searching&) const = default;
  };
  struct NotFound {
    bool operator==(const NotFound&) const = default;
  };
  using Status = std::variant<Found, WrongLength, Waiting, Searching, NotFound>;

  struct Row {
    std::string id;
    std::string label;
    std::string originalPath;
    Status status = Waiting{};
    // The path the row shows: the found or measured file, else the take's own.
    std::string path() const;
    std::string displayPath() const;
    bool operator==(const Row&) const = default;
  };

  struct Snapshot {
    std::string folder;
    std::optional<std::string> current;
    std::vector<Row> rows;
  };

  explicit RelinkSearch(QObject* parent = nullptr);
  ~RelinkSearch() override;

  const std::vector<Row>& rows() const { return rows_; }
  const std::optional<std::string>& folder() const { return folder_; }
  const std::optional<std::string>& current() const { return current_; }
  bool running() const { return running_; }
  std::vector<AssetRelink> found() const;

  void load(const Snapshot& snapshot);
  void reset(const std::vector<MediaAsset>& missing, const Dailies& dailies);
  // Returns at once; the rows change as the worker reports.
  void start(const std::string& folder, const std::vector<MediaAsset>& missing, const Dailies& dailies);
  void cancel();

  // The folders a search of `folder` walks: the folder, then its volume's
  // top when the folder lies below it.
  static std::vector<std::string> roots(const std::string& folder);
  // The files under `root` whose lower-cased name is wanted, leaving out the
  // folders in `skipping`, dot-names and film folders; links are not followed
  // and unreadable folders are passed over.
  static std::vector<std::string> files(const std::set<std::string>& names, const std::string& root,
                                        const std::set<std::string>& skipping);
  // The relink for a file when its length matches the take's, else none.
  static std::optional<AssetRelink> measure(const std::string& file, const MediaAsset& take);
  // The lower-cased, composed file name the walk compares.
  static std::string key(const std::string& name);

Q_SIGNALS:
  void changed();

private:
  struct Work;
  void apply(uint64_t generation, const std::function<void()>& change);
  void setRow(const std::string& id, Status status);

  std::vector<Row> rows_;
  std::optional<std::string> folder_;
  std::optional<std::string> current_;
  bool running_ = false;
  uint64_t generation_ = 0;
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace korvessan
