// The payload file names a bootstrapper can write faithfully on Windows: the
// bootstrapper joins each manifest name to its temporary folder and creates
// the file by that path, so a name Windows reads as something else (a device,
// a shortened name, another file's short alias) breaks the product at run
// time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace payload_tool {

// The longest manifest name that fits under every temporary folder. The run
// refuses full paths over the classic limit of 259 characters, and the
// shortest temporary folder is a drive root with the run's GUID folder,
// "C:\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (3 + 38 characters), joined to
// the name by one backslash: 259 - 41 - 1 = 217.
std::size_t LongestPayloadName();

// Why Windows cannot hold the name as given, or nothing when it can: a
// character no file name holds (< > : " | ? and control characters), a part
// ending in a dot or blank (Windows drops them), a part that is a device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, also with an
// extension), or a name longer than LongestPayloadName(). Parts are separated
// by backslashes.
std::optional<std::string> WindowsNameProblem(const std::string& name);

// True when alias has the form of a short (8.3) name that Windows may give
// longName in the same folder: "LONGFI~1.DAT" for "longfilename1.dat", or
// the hashed form "LO1A2B~5.DAT" Windows uses after a few such names. Letter
// case does not matter. A longName that is itself a valid 8.3 name gets no
// alias.
bool CouldBeShortAliasOf(const std::string& alias, const std::string& longName);

// The first pair of names (backslash-separated paths) of which a part of one
// could be the short alias of the same part of the other, in the same folder:
// {alias path, long path}, or nothing.
std::optional<std::pair<std::string, std::string>> FindShortAliasClash(const std::vector<std::string>& names);

}  // namespace payload_tool
