// Reading one make: the arguments in the order the editor is told about
// them, the first wrong one refused with what to send instead.

#include "core/KorvessanError.hpp"
#include "core/made/MadeRouting.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "media/made/MadeMedia.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/PeopleCheck.hpp"
#include "tools/made/MadeTools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvessan {

namespace {

using MadeProcessing::SharpeningState;

// Turns the editor’s loose JSON arguments into a complete MadeRequest, or throws at the first
// thing that doesn’t hold. makeRequest runs the stages in a fixed order: what is asked, then the
// frames and the stretch of a take, then the version, and last the price and proportions. Later
// stages rely on fields the earlier ones filled, such as kind, fromAsset and person. The Reading
// passed along keeps the notes, turnovers, film, catalogue and quality once loaded, so a caller
// who reuses it for several requests has them read only once.
constexpr double lengthSlack = 0.001;

// Builds the error without throwing it, so callers write throw themselves and the compiler sees
// where control ends.
KorvessanError refused(std::string message) {
  return KorvessanError("invalid_arguments", std::move(message));
}

// Seconds of a take, when its length is usable.
std::optional<double> lengthOf(const MediaAsset& asset) {
  // A length of zero is usable and returned as such; only a bad timescale, a negative or a
  // non-finite value gives none.
  if (asset.duration.timescale < 1) return std::nullopt;
  const double seconds = asset.duration.seconds();
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

bool hasPicture(const MediaAsset& asset) {
  return asset.isImage || !asset.video.empty();
}

std::string kinds() {
  std::string out;
  for (MadeKind kind : MadeKind::allCases) {
    if (!out.empty()) out += ", ";
    out += kind.rawValue();
  }
  return out;
}

bool personMatters(MadeKind kind) {
  return kind == MadeKind::still || kind.isMadeShot();
}

// A count read as the editor may send it: truncated; none when missing or
// not a finite number; the largest count when past the 64-bit range.
std::optional<int64_t> wholeNumber(const JSONValue& value) {
  const auto number = json::asDouble(value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Conversion comes first; past that point the number is finite but doesn’t fit, so its sign
  // picks the limit. A count of 1e30 thus becomes the largest value and fails the range checks
  // like any other number that is too big.
  if (auto whole = json::asInt(value)) return whole;
  return *number < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// The whole text must be a number: “12” gives 12, while “12a”, “+12” and an empty text give none.
std::optional<int64_t> decimal(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::string wholeSeconds(double seconds) {
  // Converting a double outside the 64-bit range to an integer is undefined, so larger values are
  // formatted as they are. Below that the fraction is cut off: 7.9 gives “7”.
  if (std::abs(seconds) < 9.0e18) return std::to_string(static_cast<int64_t>(seconds));
  return fmt::format("{:.0f}", seconds);
}

// A directing state that can’t be read is treated as absent, so choosing the quality goes on
// without it and the request doesn’t fail.
std::optional<DirectingState> directingOf(ProjectStore& store) {
  try {
    return store.directing().directingState();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Accepts either a bare asset id or an object with assetID and an optional at. The name is only
// used to tell the editor which argument was wrong.
std::optional<MadeFrameSource> MadeTools::source(const JSONValue& value, const std::string& name, const Project& film) {
  if (value.is_null()) return std::nullopt;
  const bool bare = value.is_string();
  const std::string id = bare ? value.get<std::string>() : json::requiredString(value, "assetID");
  const MediaAsset& asset = film.asset(id);
  // A still has no time, so its frame is stored without one and any at that was given is ignored.
  if (asset.isImage) return MadeFrameSource{MadeFrame(asset.id), asset};
  if (asset.video.empty()) throw refused(name + " needs a still or a take with picture.");
  const std::optional<double> length = lengthOf(asset);
  double at = 0;
  if (auto given = bare ? std::nullopt : json::asDouble(json::member(value, "at"))) {
    at = *given;
  } else if (bare) {
    // A bare id leaves the moment open, so it falls one second in, or halfway through a shorter
    // take: 1.2 seconds gives 0.6 and 10 seconds gives 1. An object without at starts from 0
    // instead.
    at = length ? std::min(*length / 2, 1.0) : 1.0;
  }
  // The slack forgives rounding, so 10.0005 passes in a 10-second take. A take with no usable
  // length counts as 0 long and accepts only its very start.
  if (!std::isfinite(at) || at < 0 || at > length.value_or(0) + lengthSlack)
    throw refused(name + ".at is outside " + asset.name + ".");
  return MadeFrameSource{MadeFrame(asset.id, at), asset};
}

std::vector<std::string> MadeTools::frameData(const std::vector<MadeFrameSource>& sources) {
  std::vector<std::string> frames;
  // Six is just enough for the most a request can hold: a first frame, a last frame and four
  // references.
  for (size_t i = 0; i < sources.size() && i < 6; ++i) {
    const MadeFrameSource& source = sources[i];
    frames.push_back(MadeMedia::frame(source.asset.path, source.frame.at.value_or(0), source.asset.isImage, 1280));
  }
  return frames;
}

// Picks the listed ratio closest to the shape of the sequence. With no list the common ones are
// used, so there is always a first candidate to start from.
std::string MadeTools::aspect(const Sequence& sequence, const std::vector<std::string>& listed) {
  static const std::vector<std::string> common = {"16:9", "9:16", "1:1", "4:3", "3:4", "21:9"};
  const std::vector<std::string>& candidates = listed.empty() ? common : listed;
  // Splits the text at colons and keeps the parts that are entirely numbers. Exactly two with a
  // positive second give a ratio, so “16:9” is about 1.78. Any other text, such as “auto”, counts
  // as 1.0 and competes as a square.
  auto value = [](const std::string& ratio) {
    std::vector<double> numbers;
    size_t begin = 0;
    // The last part ends at the end of the text, which puts begin one past it and stops the loop.
    while (begin <= ratio.size()) {
      size_t end = ratio.find(':', begin);
      if (end == std::string::npos) end = ratio.size();
      const std::string part = ratio.substr(begin, end - begin);
      if (!part.empty()) {
        double number = 0;
        auto [at, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (error == std::errc() && at == part.data() + part.size() && std::isfinite(number)) numbers.push_back(number);
      }
      begin = end + 1;
    }
    return numbers.size() == 2 && numbers[1] > 0 ? numbers[0] / numbers[1] : 1.0;
  };
  const double target =
      static_cast<double>(sequence.width) / static_cast<double>(sequence.height < 1 ? 1 : sequence.height);
  std::string best = candidates.front();
  double distance = std::abs(value(best) - target);
  for (size_t i = 1; i < candidates.size(); ++i) {
    const double d = std::abs(value(candidates[i]) - target);
    // Strictly smaller, so between two equally close ratios the one listed first wins.
    if (d < distance) {
      best = candidates[i];
      distance = d;
    }
  }
  return best;
}

// For a single request: the Reading lives only for this call, and nothing is kept for another.
MadeRequest MadeTools::makeRequest(const JSONValue& arguments) {
  Reading reading;
  return makeRequest(arguments, reading);
}

// Covers what can be judged without opening the film, so a wrong kind, length or note is refused
// before the slower steps.
void MadeTools::readWhatIsAsked(MadeRequest& request, const JSONValue& arguments, Reading& reading) {
  // 1. Kind.
  const std::string kindName = json::requiredString(arguments, "kind");
  const auto kind = enumFromName<MadeKind>(kindName);
  if (!kind) throw refused("kind is one of " + kinds() + ".");
  request.kind = *kind;
  // These two kinds work on an existing take, so they need no words and are made one way only.
  const bool local = *kind == MadeKind::slowMotion || *kind == MadeKind::upscale;

  // 2. Ask.
  request.ask = text::trimmed(json::asString(json::member(arguments, "ask")).value_or(""));
  if (request.ask.empty() && !local)
    throw refused(*kind == MadeKind::changedShot ? "Say what to change in ask." : "Say what to make in ask.");
  // Counts characters as a reader sees them, not bytes, so an accented letter or an emoji is one.
  // Exactly 4,000 still passes.
  if (text::graphemeCount(request.ask) > 4000) throw refused("Say what to make in under 4,000 characters.");

  // 3. Service: tested only; the router chooses.
  if (auto service = json::asString(json::member(arguments, "service"));
      service && *service != "openrouter" && *service != "local")
    throw KorvessanError("unknown_service", "OpenRouter and this computer are the only services.");

  // 4. Ways.
  const int64_t most = local ? 1 : *kind == MadeKind::still ? 4 : 2;
  request.ways = wholeNumber(json::member(arguments, "ways")).value_or(1);
  if (request.ways < 1 || request.ways > most)
    throw refused(local ? std::string(kind->label()) + " is made one way." : fmt::format("ways is 1 to {}.", most));

  // 5. Seconds.
  request.seconds = json::asDouble(json::member(arguments, "seconds"));
  // The comparison alone would let a NaN through, hence the separate finite test. Pictures are
  // held to 60 seconds and sound to 600.
  if (kind->needsSeconds()) {
    const bool picture = kind->isPicture();
    const double limit = picture ? 60 : 600;
    if (!request.seconds || !std::isfinite(*request.seconds) || *request.seconds <= 0 || *request.seconds > limit)
      throw refused(picture ? "seconds is the shot's length, up to 60." : "seconds is the length, up to 600.");
  }

  // 6. Note.
  const std::string note = json::requiredString(arguments, "note");
  // “unasked”, in any case, says that no note prompted this make, and noteID is then left alone.
  if (text::lowercased(note) != "unasked") {
    if (!reading.notes) reading.notes = store().notes().notes();
    const std::vector<ReviewComment>& notes = *reading.notes;
    // An exact id is tried before the number, so a note whose id happens to be “12” wins over note
    // number 12. Either way the id is what gets stored.
    auto found = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == note; });
    if (found == notes.end())
      if (auto number = decimal(note))
        found = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.number == number; });
    if (found == notes.end()) throw KorvessanError("feedback_not_found", "Note " + note + " not found.");
    request.noteID = found->id;
  }

  // 7. Turnover.
  // One of the film's turnovers or none: an empty or missing one is no
  // turnover of the film either.
  request.turnoverID = json::asString(json::member(arguments, "turnover")).value_or("");
  {
    // The list is loaded once per Reading. Unlike a note, a turnover has no word for going
    // without, so a missing one is refused.
    if (!reading.turnovers) reading.turnovers = store().turnovers().turnovers();
    const std::vector<Turnover>& turnovers = *reading.turnovers;
    if (request.turnoverID.empty() ||
        std::none_of(turnovers.begin(), turnovers.end(), [&](const Turnover& t) { return t.id == request.turnoverID; }))
      throw KorvessanError("turnover_not_found", "Turnover " + request.turnoverID + " not found.");
  }
}

// Settles which frames and which stretch of a take the make starts from. The kind’s own rules run
// after the general ones and may replace what was given.
void MadeTools::readFrames(MadeRequest& request, const JSONValue& arguments, const Project& film) {
  const std::optional<MadeKind> kind = request.kind;
  // 8–9. The film, and the frames as given.
  request.first = source(json::member(arguments, "first"), "first", film);
  request.last = source(json::member(arguments, "last"), "last", film);

  // 10. The stretch of a take.
  std::optional<double> start, end;
  std::string side = "tail";
  if (const JSONValue& from = json::member(arguments, "from"); !from.is_null()) {
    const MediaAsset& take = film.asset(json::requiredString(from, "assetID"));
    if (!hasPicture(take)) throw refused("from needs a take with picture.");
    const JSONValue& range = json::member(from, "range");
    // start and end may stand directly in from or inside its range; the direct ones win. They stay
    // optional here, because several rules below treat a missing value differently from 0.
    start = json::asDouble(json::member(from, "start"));
    if (!start) start = json::asDouble(json::member(range, "start"));
    end = json::asDouble(json::member(from, "end"));
    if (!end) end = json::asDouble(json::member(range, "end"));
    if (auto given = json::asString(json::member(from, "side"))) side = *given;
    const std::optional<double> length = lengthOf(take);
    const double inside = length.value_or(0) + lengthSlack;
    // The upper limits are only tested when the take’s length is known.
    if (start && (!std::isfinite(*start) || *start < 0 || (length && *start > inside)))
      throw refused("from.start is outside " + take.name + ".");
    // A missing start counts as 0, so an end given alone must be above 0.
    if (end && (!std::isfinite(*end) || *end <= start.value_or(0) || (length && *end > inside)))
      throw refused("from.end must be after from.start and inside " + take.name + ".");
    request.from = MadeFrom(take.id, start.value_or(0), end);
    request.fromAsset = take;
  }

  // 11. The rules of the kind.
  const std::optional<MediaAsset>& take = request.fromAsset;
  switch (*kind) {
    case MadeKind::shot:
      // A take given without a first frame supplies one: its picture if it is a still, otherwise
      // the frame at start. An explicit first frame is kept.
      if (!request.first && take) {
        request.first = MadeFrameSource{MadeFrame(take->id, take->isImage ? std::nullopt : start), *take};
      }
      break;
    case MadeKind::extension: {
      if (!take || take->isImage)
        throw refused(
            "An extended shot needs from: {assetID, end, side: \"tail\"} or {assetID, start, side: \"head\"}.");
      if (side != "tail" && side != "head") throw refused("from.side is tail or head.");
      request.from->side = side;
      // Frames the editor sent are dropped, because an extension must begin or end on the take
      // itself.
      request.first.reset();
      request.last.reset();
      // The rate of 24 stands in when the take has no video stream. Keeping the divisor at 1 or
      // more below means the step back is never longer than half a second.
      const double fps = take->video.empty() ? 24 : take->video.front().frameRate;
      if (side == "tail") {
        // Steps back half a frame so the time falls within the last frame and not on the boundary
        // after it. At 24 frames a second and an end of 5, that is 5 − 0.0208, or about 4.979.
        // Without an end, the end of the take is used.
        const double at = std::max(0.0, end.value_or(lengthOf(*take).value_or(0)) - 0.5 / std::max(fps, 1.0));
        request.first = MadeFrameSource{MadeFrame(take->id, at), *take};
      } else {
        // This leaves a last frame with no first one, so rule 13 refuses the request once the
        // references have been read.
        request.last = MadeFrameSource{MadeFrame(take->id, start.value_or(0)), *take};
      }
      break;
    }
    case MadeKind::bridge:
      if (!request.first || !request.last) throw refused("A bridge needs first and last frames: {assetID, at}.");
      break;
    case MadeKind::changedShot:
    case MadeKind::slowMotion:
    case MadeKind::upscale: {
      const std::string label(kind->label());
      // Only the end must be given; a missing start means the beginning of the take.
      if (!take || take->isImage || !end)
        throw refused(label + " needs from: {assetID, start, end}, a range of a take.");
      const int limit = *kind == MadeKind::changedShot ? 10 : *kind == MadeKind::slowMotion ? 20 : 60;
      const double span = *end - start.value_or(0);
      if (span > limit + lengthSlack)
        throw refused(fmt::format("{} works on up to {} seconds at a time.", label, limit));
      // The span replaces any seconds the editor sent, so the version and the price are worked out
      // from the stretch really used.
      request.seconds = span;
      if (*kind == MadeKind::slowMotion) {
        const JSONValue& factor = json::member(arguments, "factor");
        // Leaving factor out means 2. Something that isn’t a number becomes 0 and is refused by
        // the next line.
        request.factor = factor.is_null() ? 2 : wholeNumber(factor).value_or(0);
        if (*request.factor < 2 || *request.factor > 4) throw refused("factor is 2, 3 or 4.");
      }
      break;
    }
    default:
      break;
  }
  // Sound is read only for these three kinds and is off unless asked for.
  if (*kind == MadeKind::shot || *kind == MadeKind::extension || *kind == MadeKind::bridge)
    request.sound = json::asBool(json::member(arguments, "sound")).value_or(false);

  // 12. References.
  if (const JSONValue& references = json::member(arguments, "references"); references.is_array()) {
    // Null entries are skipped, so the limit of four counts the references that were resolved. The
    // index goes into the name, so an error says which entry was wrong.
    for (size_t i = 0; i < references.size(); ++i)
      if (auto resolved = source(references[i], "references[" + std::to_string(i) + "]", film))
        request.references.push_back(std::move(*resolved));
    if (request.references.size() > 4) throw refused("Up to 4 references.");
  }

  // 13. A shot that ends on a frame must start on one.
  if (request.last && !request.first)
    throw refused(*kind == MadeKind::extension
                      ? "Leading into a take needs a first frame too, and an extension has none: make a still for "
                        "the first frame and a bridge from it to the take."
                      : "A last frame needs a first frame too. Make a still for the first frame, or start from words "
                        "alone.");
}

// Picks the version that will do the work and up to two alternatives. It needs the frames settled
// first, since what they show decides which versions qualify.
void MadeTools::chooseVersion(MadeRequest& request, Reading& reading) {
  const std::optional<MadeKind> kind = request.kind;
  const std::optional<MediaAsset>& take = request.fromAsset;
  // 14–15. The catalogue, and whether the frames show anyone.
  const double now = store::now();
  if (!reading.catalog) reading.catalog = MadeVersions::load(false, now);
  const MadeCatalog& catalog = *reading.catalog;
  // Frames are extracted and looked at only for stills and made shots. Without any frame the check
  // is skipped and person is false.
  if (personMatters(*kind)) {
    std::vector<MadeFrameSource> looked;
    if (request.first) looked.push_back(*request.first);
    if (request.last) looked.push_back(*request.last);
    looked.insert(looked.end(), request.references.begin(), request.references.end());
    request.person = !looked.empty() && PeopleCheck::anyPerson(frameData(looked));
  }

  // 16. The version.
  if (!reading.quality) reading.quality = FilmQuality::forMade(directingOf(store()));
  const FilmQuality quality = *reading.quality;
  MadeNeeds needs{*kind};
  needs.firstFrame = request.first.has_value();
  needs.lastFrame = request.last.has_value();
  needs.person = request.person;
  needs.seconds = request.seconds;
  needs.sound = request.sound;
  if (*kind == MadeKind::upscale && take && !take->video.empty()) {
    const VideoStream& stream = take->video.front();
    // Any state other than unsupported counts as able to sharpen here.
    needs.sharpenHere =
        MadeProcessing::sharpeningStatus(static_cast<int>(stream.width), static_cast<int>(stream.height)).state !=
        SharpeningState::unsupported;
  }
  needs.lettering = *kind == MadeKind::still && MadeNeeds::hasLettering(request.ask);
  needs.camera = (*kind == MadeKind::shot || *kind == MadeKind::extension) && MadeNeeds::isCameraMove(request.ask);
  needs.references = !request.references.empty();
  // Past refusals of pictures with people matter only when someone is in the frames; otherwise the
  // set stays empty and rules out nothing.
  const std::set<std::string> refusedPeople =
      request.person ? MadeRefusals::refusedPeople(now) : std::set<std::string>();
  const std::vector<MadeVersion> ranking = catalog.route(needs, quality, refusedPeople);
  // A forced version is looked up in the whole catalogue, not in the ranking, so it is used even
  // if the needs would exclude it. No alternatives are set then.
  if (const auto& forced = OpenRouter::overrides().version) {
    auto named = std::find_if(catalog.versions.begin(), catalog.versions.end(),
                              [&](const MadeVersion& v) { return v.id == *forced; });
    if (named == catalog.versions.end())
      throw KorvessanError("unknown_version", "OpenRouter lists no " + *forced + ".");
    request.version = *named;
  } else {
    if (ranking.empty()) {
      // Only the first cause that applies is named: with both a person and a last frame in play,
      // the message speaks of the person alone.
      std::string reason;
      if (request.person)
        reason = " that takes a frame with a person in it";
      else if (request.last)
        reason = " that takes a last frame";
      else if (request.seconds)
        reason = " that makes " + wholeSeconds(*request.seconds) + " seconds";
      throw KorvessanError("unknown_version", "OpenRouter lists no version for " + text::lowercased(kind->label()) +
                                                  reason + ". Try it shorter, or without the frame.");
    }
    request.version = ranking.front();
    // The second and third in the ranking, where there are that many, in their ranked order.
    for (size_t i = 1; i < ranking.size() && i < 3; ++i) request.alternatives.push_back(ranking[i]);
  }
}

MadeRequest MadeTools::makeRequest(const JSONValue& arguments, Reading& reading) {
  MadeRequest request;
  readWhatIsAsked(request, arguments, reading);
  // The film is read only after the plain arguments have passed, and kept for later requests with
  // the same Reading.
  if (!reading.film) reading.film = store().read();
  const Project& film = *reading.film;
  readFrames(request, arguments, film);
  chooseVersion(request, reading);
  const std::optional<MadeKind> kind = request.kind;
  const std::optional<MediaAsset>& take = request.fromAsset;
  // chooseVersion has filled the quality by now, so this must stay after it.
  const FilmQuality quality = *reading.quality;

  // 17. The cut; nothing to sharpen in a take already as tall.
  const Sequence& sequence = film.sequence();
  // Heights alone decide, and equal is refused: a 1080-line take has nothing to gain in a
  // 1080-line cut. This comes before the estimate, so no price is worked out for it.
  if (*kind == MadeKind::upscale && take && !take->video.empty() && take->video.front().height >= sequence.height) {
    const VideoStream& stream = take->video.front();
    throw KorvessanError("nothing_to_sharpen", fmt::format("{} is already {} × {}, as big as the cut.", take->name,
                                                           stream.width, stream.height));
  }

  // 18. Price and size.
  const bool sharpensHere = MadeProcessing::sharpeningStatus(1280, 720).state != SharpeningState::unsupported;
  const auto resolution = MadeEstimator::videoResolution(request.version, quality, sharpensHere);
  request.estimate = MadeEstimator::estimate(
      *kind, request.version, request.seconds, request.ask, request.ways, resolution, request.sound,
      request.first || request.last, static_cast<double>(sequence.width) * static_cast<double>(sequence.height));
  // Must follow the choice of version, because the ratios on offer are that version’s own.
  request.aspect = aspect(sequence, request.version.aspectRatios);
  request.cut = {static_cast<int>(sequence.width), static_cast<int>(sequence.height)};
  // Where this computer can’t sharpen, the request is recorded at the best quality whatever the
  // film’s setting.
  request.quality = sharpensHere ? quality : FilmQuality(FilmQuality::best);
  return request;
}

}  // namespace korvessan
