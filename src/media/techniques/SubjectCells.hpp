#pragma once

// The measuring half of the pixel grid: where a take's subject is, cell by
// cell, 15 times a second over a range of its source time, as the track
// text a "pixelGrid" effect keeps in its data. Tracks are cached in the
// cache folder's Faces folder, named by the take and the range.

#include "core/model/MediaAsset.hpp"
#include "media/techniques/SubjectMask.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::SubjectCells {

inline constexpr double fps = 15;

// The rows of a grid `cols` across over a picture of that width ÷ height.
int rows(int cols, double aspect);
// The source times sampled between `from` and `to`, to the millisecond.
std::vector<double> sampleTimes(double from, double to);
// The cache's kind of a grid and range: "cells-16x9-500-3500".
std::string kind(int cols, int rows, double from, double to);

// The track of the take from `from` to `to` (source seconds) with `cols`
// columns over a frame of `aspect`. Throws "bad_argument" for a column
// count outside 1…64 and the frame reader's errors; a frame whose subject
// can't be found is a line of "0".
std::string measure(const MediaAsset& take, double from, double to, int cols, double aspect,
                    const std::filesystem::path& cacheDirectory);
// The same, ending with "cancelled" between frames once `stop` is asked,
// with the masker a test stands in when given.
std::string measure(const MediaAsset& take, double from, double to, int cols, double aspect,
                    const std::filesystem::path& cacheDirectory, std::stop_token stop,
                    SubjectMask::Masker* masker = nullptr);

// One picture as a frame line of cols × rows hexadecimal digits, rows from
// the top. Throws the masker's errors.
std::string cells(const vision::Picture& picture, int cols, int rows);
std::string cells(const vision::Picture& picture, int cols, int rows, SubjectMask::Masker& masker);

}  // namespace korvessan::SubjectCells
