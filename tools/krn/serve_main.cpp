// krn-serve: krn with its serve command run here, the web server linked
// in. krn runs it for serve (tools/krn/serve_elsewhere.cpp); every other
// command it runs as krn does.
#include <unistd.h>

#include <iostream>

#include "tools/krn/commands.h"
#include "tools/krn/fd_output.h"
#include "tools/krn/krn.h"


int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    karuno::krn::FdOutputBuffer output(STDOUT_FILENO);
    std::ostream out(&output);
    karuno::krn::Streams streams{std::cin, out, std::cerr};
    karuno::krn::DescribeTerminal(streams);
    int code = karuno::krn::RunKrn(args, streams, karuno::krn::ServeHere);
    if (!output.Close()) code = karuno::krn::ExitUsage;
    return code;
}
