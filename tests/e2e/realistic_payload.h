// The realistic payload's files (cmake/realistic-payload.cmake) and a way to
// corrupt one of its cabinets, for the end-to-end tests of both builds.
#pragma once

#include "wine_harness.h"

#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The realistic bootstrapper of a build folder (build/win64 or build/win32).
fs::path RealisticExe(const fs::path& buildDir);

// Each file as the bootstrapper writes it (lower-cased name) with the file
// it was packed from; empty when the build has no realistic payload.
std::vector<std::pair<std::string, fs::path>> RealisticFiles(const fs::path& buildDir);

// The image with one byte changed inside the second data block of its
// largest cabinet (mscorlib.dll's in the realistic payload); empty when no
// cabinet with two blocks is found.
std::string WithOneDataBlockCorrupted(std::string image);

}  // namespace e2e
