// Makes a dialog picture of the stub from a 24-bit .bmp file:
//   vellox-picture <picture.bmp> <picture.cab>
// Exit code 0, 1 for a file it cannot read, convert or write.
#include "cabinet_writer.h"
#include "payload_script.h"
#include "picture_cabinet.h"
#include "write_beside.h"

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: vellox-picture <picture.bmp> <picture.cab>\n";
        return 1;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            throw payload_tool::ToolError("cannot read " + std::string(argv[1]));
        payload_tool::WriteBeside(argv[2], payload_tool::WriteCabinet(payload_tool::PackedBitmapOf(bmp), "picture.dib"),
                                 ".picture-");
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "vellox-picture: " << argv[1] << ": " << failure.what() << "\n";
        return 1;
    }
}
