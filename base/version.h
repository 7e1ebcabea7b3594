// The product's version: the about box shows it, the build tools report it
// and the release archives are named after it (the top CMakeLists.txt reads
// it from here).
#pragma once

inline constexpr int kVelloxVersion[] = {1, 8, 2, 615};
