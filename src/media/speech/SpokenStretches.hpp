#pragma once

// A recogniser hears words where nobody speaks: in wind, applause, an engine
// or a tune, and now and then is as sure of them as of words said. The
// sound model tells them apart: a stretch of sound between quiet seconds in
// which it hears no second of speech keeps no words. Within a stretch where
// a voice is heard every word stays, since under a tune the model names the
// tune in most seconds of a voice. A voice well under a tune may be heard as
// the tune in every second: there the recogniser's own sign that the words
// were said decides, where none of the stretch is heard as applause,
// laughter, wind or traffic. Without the sound model on this computer (it is
// never fetched for this) nothing here can tell, and the words stay.

#include "core/model/Transcript.hpp"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace korvessan::SpokenStretches {

// `decoded`: the sound the words were heard in; `engine` names the
// recogniser in the log when the sound can't be checked; `saidUnderMusic`,
// where given, is the recogniser's own sign that a word was said, which
// keeps it in a stretch heard as music alone.
void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine, const std::function<bool(const TranscriptWord&)>& saidUnderMusic = {});

}  // namespace korvessan::SpokenStretches
