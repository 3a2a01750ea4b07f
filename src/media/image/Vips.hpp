#pragma once

// libvips, started once per process with the loaders that are not meant for
// untrusted files (ImageMagick, PDF, FITS, Matlab and the like) blocked:
// every image we open comes from outside.

namespace korvessan::vips {

// Starts libvips on first use; later calls do nothing. Throws "media_error"
// when it cannot start.
void start();

}  // namespace korvessan::vips
