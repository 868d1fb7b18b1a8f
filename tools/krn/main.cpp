// krn: the command line over the collection engine.
#include <unistd.h>

#include <iostream>

#include "tools/krn/krn.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    karuno::krn::Streams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    const int code = karuno::krn::RunKrn(args, streams);
    std::cout.flush();
    return std::cout ? code : karuno::krn::ExitUsage;
}
