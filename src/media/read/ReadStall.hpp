#pragma once

// Guards every blocking read of a media file. Each copy of the next packet
// runs on the media-read threads under a time limit; a copy still waiting
// past it is given up: its caller gets no packet, the reader is asked to
// interrupt the stuck read, and `check` turns the stall into "media_stalled".
// A reader is closed only once no copy of it is still inside the read.
//
// Every reading loop follows one order: read with nextWaiting until it gives
// none; call check; only then judge the reader's status; and stop the reader
// with cancel on every way out.

#include "media/read/MediaReader.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvessan::ReadStall {

// Seconds a copy may wait; applies to copies made afterwards. 30 by default.
double limit();
void setLimit(double seconds);

// The next packet of `reader`, or none: the end of the data, a failure, a
// reader given up or stopped earlier, or this copy passing its limit.
PacketPtr nextWaiting(const std::shared_ptr<MediaReader>& reader);

// Up to `most` next packets in one copy, for readers that go through a whole
// file: one hand-over between threads per batch instead of per packet. Fewer
// than `most` when the data ends or fails; none in every case where
// nextWaiting gives none, packets read before a copy was given up included.
using Packets = std::vector<PacketPtr>;
Packets nextPackets(const std::shared_ptr<MediaReader>& reader, size_t most);

// After a read gave none: throws "media_stalled" once for a reader whose
// reads were given up. `what` names what was read ("the footage").
void check(const std::shared_ptr<MediaReader>& reader, const std::function<std::string()>& what);

// Stops a reader safely: at once when no copy is out, else when the last one returns.
void cancel(const std::shared_ptr<MediaReader>& reader);

// Most media-read threads at once; past it, copies wait (and are given up on time).
inline constexpr size_t maxReadThreads = 32;

// For tests: copies waiting for an answer, and readers on record.
size_t waitingCopies();
size_t recordedReaders();

}  // namespace korvessan::ReadStall
