#pragma once

// What a director's note rests on in the source media, so that it can be
// found again in later cuts, and where it was found.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Clip.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// One clip under a note: the stretch of its source that plays under the note
// and where that stretch sat in the sequence when the note was written.
struct SourceAnchor {
  std::string clipID;
  std::string lineageID;
  std::optional<std::string> assetID;  // absent when the clip shows no asset
  ClipKind kind = ClipKind::video;
  MediaRange sourceRange;
  MediaRange sequenceRange;
  std::vector<int32_t> audioTrackIDs;  // every sound stream of the clip's asset

  friend bool operator==(const SourceAnchor&, const SourceAnchor&) = default;
};

// Where an anchor's source stretch plays in some sequence.
struct AnchorProjection {
  std::string status;  // "exact", "split", "ambiguous" or "removed"
  std::vector<std::string> clipIDs;
  std::vector<MediaRange> ranges;  // one per clip, in sequence time

  friend bool operator==(const AnchorProjection&, const AnchorProjection&) = default;
};

void toJSON(JSONValue& out, const SourceAnchor& a);
void fromJSON(const JsonIn& in, SourceAnchor& a);
void feed(HashFeed& h, const SourceAnchor& a);
void toJSON(JSONValue& out, const AnchorProjection& p);
void fromJSON(const JsonIn& in, AnchorProjection& p);
void feed(HashFeed& h, const AnchorProjection& p);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::SourceAnchor);
KORVESSAN_STD_HASH(korvessan::AnchorProjection);
