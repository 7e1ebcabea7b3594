// Makes a bootstrapper from the stub, a payload and a build configuration;
// vellox-pack --help lists the options (pack_options.cpp).
// Exit code 0, 1 for bad input, 2 for a bad command line or configuration.
#include "packer.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return payload_tool::RunPack(arguments, std::getenv("SOURCE_DATE_EPOCH"), std::cout, std::cerr);
}
