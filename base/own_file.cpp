/*
 * Turns an OwnFile's state into a message ending in a line feed for the log and the question, and
 * an empty string for kOpen.
 */
#include "base/own_file.h"

#include "base/ascii_literal.h"
#include "base/format.h"

std::wstring DescribeOwnFileState(const OwnFile& file)
{
    const std::wstring path = file.Path().value_or(std::wstring());
    switch (file.State()) {
    case OwnFileState::kOpen:
        return {};
    case OwnFileState::kPathNotWhole:
        return AsciiLiteral("The program's own path could not be read whole.\n").Widen();
    case OwnFileState::kNotOpened:
        return Format("The program's own file \"%s\" could not be opened (error %lu).\n", path, file.Error());
    case OwnFileState::kNotTheImage:
        return Format("The file \"%s\" is not the file this program was started from.\n", path);
    case OwnFileState::kImageUnknown:
        break;
    }
    // Reached for kImageUnknown. The error is printed in hex because it can be an NT status from
    // the comparison.
    return Format("Whether the file \"%s\" is the one this program was started from could not be found out (0x%x).\n",
                  path, file.Error());
}
