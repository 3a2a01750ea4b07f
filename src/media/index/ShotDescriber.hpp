#pragma once

// The contract between the description pass and the engines that describe
// shots: one request is a shot's frames and the words spoken in it, one
// result its cleaned look and what the engine reported spending.

#include "core/index/IndexRecords.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct DescribeRequest {
  std::vector<std::filesystem::path> images;  // JPEG frames in time order
  std::string words;                          // spoken during the shot; empty for none
};

struct DescribeResult {
  ShotLook look;
  std::optional<double> spend;
};

class ShotDescriber {
public:
  virtual ~ShotDescriber() = default;
  // The label every description it writes carries.
  virtual std::string engine() const = 0;
  // Shots in flight at once when describing one by one; below 1 counts as 1.
  virtual int64_t concurrency() const = 0;
  // From 2, requests go in batches of at most this many.
  virtual int64_t batchSize() const { return 1; }
  virtual DescribeResult describe(const DescribeRequest& request) = 0;
  // One after another; "description_invalid" leaves an entry empty, any other failure ends the call.
  virtual std::vector<std::optional<DescribeResult>> describeBatch(const std::vector<DescribeRequest>& requests);
  // Lets go of what the describer holds; never fails.
  virtual void finish() {}
};

}  // namespace korvessan
