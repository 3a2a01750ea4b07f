// Until the engines are built in, the thread engines refuse plainly; the
// engines' own definitions replace these when they are linked.

#include "core/KorvessanError.hpp"
#include "media/vision/Vision.hpp"

namespace korvessan::vision {

[[gnu::weak]] FaceDetector& threadFaceDetector() {
  throw KorvessanError("detector_unavailable", "The face detector isn't built into this copy of Korvessan.");
}

[[gnu::weak]] TextRecognizer& threadTextRecognizer() {
  throw KorvessanError("detector_unavailable", "The text recogniser isn't built into this copy of Korvessan.");
}

}  // namespace korvessan::vision
