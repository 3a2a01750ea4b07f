// The standard text engine: Tesseract's LSTM model for English, read word
// for word as written (no dictionary correction) or with its dictionaries,
// laid out by its own page segmentation.

#include "media/vision/Vision.hpp"

#include "core/support/KorvessanLog.hpp"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace korvessan::vision {

namespace {

std::string take(char* text) {
  if (!text) return {};
  std::string out(text);
  delete[] text;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\r')) out.pop_back();
  return out;
}

Box toBox(int left, int top, int right, int bottom, int width, int height) {
  return Box{double(left) / width, 1.0 - double(bottom) / height, double(right - left) / width,
             double(bottom - top) / height};
}

// Leptonica, under Tesseract, writes its complaints about the pictures it
// looks at ("Error in pixScanForForeground: invalid box", dozens a take) to
// standard error, the director's terminal: they go to the log instead.
void toTheLog(const char* message) {
  std::string_view text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty()) KorvessanLog::info(text, "vision");
}

// The stop of the recognitions on this thread (RecognitionStop).
thread_local std::stop_token recognitionStop;

// Asked by Tesseract as it goes from word to word.
bool recognitionStopped(void*, int) {
  return recognitionStop.stop_requested();
}

KorvessanError recognitionCancelled() {
  return KorvessanError("cancelled", "Reading the text was cancelled.");
}

class TesseractText : public TextRecognizer {
public:
  explicit TesseractText(bool dictionaries) {
    static std::once_flag routed;
    std::call_once(routed, [] { leptSetStderrHandler(toTheLog); });
    // Recognitions run side by side on threads of their own, so each runs its
    // parallel loops alone. A team spins at each of the network's many small
    // loops and, on a busy machine, waits there for a member that isn't
    // running: one take read in 32 s that one thread reads in 1.7. No active
    // level means no team, whatever thread count a loop asks for.
    omp_set_max_active_levels(0);
    // The dictionaries would "correct" a screen's words into English ones.
    const std::string load = dictionaries ? "1" : "0";
    std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
    std::vector<std::string> values = {load, load, "/dev/null"};
    if (api_.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
      throw KorvessanError("detector_unavailable",
                           "The text recogniser's English model isn't installed (sudo apt install tesseract-ocr-eng).");
    api_.SetPageSegMode(tesseract::PSM_AUTO);
  }
  ~TesseractText() override { api_.End(); }

  std::vector<TextLine> read(const Picture& picture) override {
    if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4)
      throw analysisFailed("the picture is empty or short");
    api_.SetImage(picture.rgba.data(), picture.width, picture.height, 4, picture.width * 4);
    // Screens and frames carry no resolution; this keeps Tesseract from guessing aloud.
    api_.SetSourceResolution(96);
    if (recognitionStop.stop_requested()) throw recognitionCancelled();
    std::vector<TextLine> lines;
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = recognitionStopped;
    const int recognized = api_.Recognize(&monitor);
    if (recognitionStop.stop_requested()) {
      api_.Clear();
      throw recognitionCancelled();
    }
    if (recognized != 0) {
      api_.Clear();
      throw analysisFailed("the text recogniser failed");
    }
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (it) {
      it->Begin();
      do {
        if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
        TextLine line;
        line.text = take(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        line.confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0, 0.0, 1.0);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
          line.box = toBox(left, top, right, bottom, picture.width, picture.height);
        // The line's characters, from its first to its last.
        do {
          if (it->Empty(tesseract::RIL_SYMBOL)) continue;
          TextSymbol symbol;
          symbol.text = take(it->GetUTF8Text(tesseract::RIL_SYMBOL));
          if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
            symbol.box = toBox(left, top, right, bottom, picture.width, picture.height);
          if (!symbol.text.empty()) line.symbols.push_back(std::move(symbol));
        } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) &&
                 it->Next(tesseract::RIL_SYMBOL));
        if (!line.text.empty()) lines.push_back(std::move(line));
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_.Clear();
    return lines;
  }

private:
  tesseract::TessBaseAPI api_;
};

}  // namespace

RecognitionStop::RecognitionStop(std::stop_token stop) : previous_(std::move(recognitionStop)) {
  recognitionStop = std::move(stop);
}

RecognitionStop::~RecognitionStop() {
  recognitionStop = std::move(previous_);
}

TextRecognizer& threadTextRecognizer() {
  thread_local std::unique_ptr<TesseractText> recognizer;
  if (!recognizer) recognizer = std::make_unique<TesseractText>(false);
  return *recognizer;
}

TextRecognizer& threadCorrectingTextRecognizer() {
  thread_local std::unique_ptr<TesseractText> recognizer;
  if (!recognizer) recognizer = std::make_unique<TesseractText>(true);
  return *recognizer;
}

}  // namespace korvessan::vision
