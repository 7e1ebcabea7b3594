// The dialogs' pictures (banner 130, splash 133) are carried as cabinets of
// their 24-bit bitmaps, header and pixels, about a thirtieth of their size,
// and made into the same bitmaps when a dialog is created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Where the pixels of a decoded picture start: the length of its bitmap
// header. nullopt unless it is a 24-bit uncompressed bitmap whose rows of
// pixels (each padded to four bytes) fill exactly the rest.
std::optional<std::size_t> PictureBitsOffset(std::span<const std::uint8_t> bitmap);
