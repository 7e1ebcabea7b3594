// The dialogs' pictures as the stub carries them: a cabinet of the bitmap's
// header and pixels (a bitmap resource's own layout, without the file
// header), which the program makes into the same 24-bit bitmap.
#pragma once

#include <string>

namespace payload_tool {

// The header and pixels of a .bmp file. Throws ToolError unless it is an
// uncompressed 24-bit bitmap whose pixels are all there.
std::string PackedBitmapOf(const std::string& bmpFile);

}  // namespace payload_tool
