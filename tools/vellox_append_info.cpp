// Adds an information block to a finished bootstrapper:
//   vellox-append-info <bootstrapper.exe> <information file>
// The bootstrapper copies the information to "info.xml" beside its payload.
// A signed bootstrapper stays signed: the block becomes an unauthenticated
// attribute of its signature (sign first, then add the block).
#include "information_block.h"
#include "pack_options.h"
#include "payload_script.h"
#include "signed_image.h"
#include "write_beside.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

const char* const kUsage = "usage: vellox-append-info BOOTSTRAPPER.exe INFORMATION-FILE\n"
                           "       vellox-append-info --help | --version\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace payload_tool;
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << kUsage
                  << "Adds the information file (1 to 4106 bytes, without \"MRDC\") to the bootstrapper as its\n"
                     "information block, which it copies to info.xml beside its payload. A signed bootstrapper\n"
                     "stays signed: sign first, then add the block. Exit code 0 when added, 1 for bad input,\n"
                     "2 for a bad command line.\n";
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::cout << ToolVersion("vellox-append-info") << "\n";
        return 0;
    }
    if (argc != 3 || first.starts_with("-")) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
            throw ToolError(std::string("cannot read ") + argv[2]);
        const std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string block = BuildInformationBlock(payload);
        std::ifstream original(argv[1], std::ios::binary);
        if (!original)
            throw ToolError(std::string("cannot read ") + argv[1]);
        const std::string image((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
        original.close();
        const std::string result = AddInformationBlock(image, block);
        // Written beside and renamed over, so that a failed write never leaves
        // a half-written bootstrapper.
        WriteBeside(argv[1], result, ".info-tmp");
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vellox-append-info: " << error.what() << "\n";
        return 1;
    }
}
