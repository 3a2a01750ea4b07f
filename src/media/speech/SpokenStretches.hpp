#pragma once

// A recogniser hears words where nobody speaks: in wind, applause, an engine
// or a tune, and now and then is as sure of them as of words said. The
// sound model tells them apart: a stretch of sound between quiet seconds in
// which it hears no second of speech keeps no words. Within a stretch where
// a voice is heard every word stays, since under a tune the model names the
// tune in most seconds of a voice. Without the sound model on this computer
// (it is never fetched for this) nothing here can tell, and the words stay.

#include "core/model/Transcript.hpp"

#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

namespace korvessan::SpokenStretches {

// `decoded`: the sound the words were heard in; `engine` names the
// recogniser in the log when the sound can't be checked.
void keepSpoken(const std::filesystem::path& decoded, std::vector<TranscriptWord>& words, std::stop_token stop,
                std::string_view engine);

}  // namespace korvessan::SpokenStretches
