// Replacing a tool's output file whole: the bytes go to a temporary file of
// its own beside the output, which is then renamed over it.
#pragma once

#include <filesystem>
#include <string>

namespace payload_tool {

// Writes bytes to a file created new and exclusively beside path, named
// <path><tag> followed by random characters, and renames it over path. The
// output folder may be shared: a link or file planted under any temporary
// name is neither followed nor reused, and a failure leaves neither a
// half-written output nor the temporary file. Throws ToolError.
void WriteBeside(const std::filesystem::path& path, const std::string& bytes, const std::string& tag);

}  // namespace payload_tool
