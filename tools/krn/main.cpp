// krn: the command line over the collection engine.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "collection/file_replacement.h"
#include "tools/krn/fd_output.h"
#include "tools/krn/krn.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A write past a file-size limit then fails like one to a full disk:
    // reported, and its temporary file removed.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    karuno::krn::FdOutputBuffer output(STDOUT_FILENO);
    std::ostream out(&output);
    // Standard error through the same bounded writes: one interrupted on
    // every write ends the messages, never krn.
    karuno::krn::FdOutputBuffer errors(STDERR_FILENO);
    std::ostream err(&errors);
    err << std::unitbuf;
    karuno::krn::Streams streams{std::cin, out, err};
    karuno::krn::DescribeTerminal(streams);
    int code = karuno::krn::RunKrn(args, streams);
    if (!output.Close()) {
        // A reader that went away (| head) is no failure to tell about:
        // without SIGPIPE ignored, krn has already ended by then.
        // What the command changed in the collection (a memo stored, files
        // written) stays changed: the message says so when it changed any.
        if (output.Error() != EPIPE)
            err << "krn: cannot write output: " << std::strerror(output.Error())
                      << (karuno::CommittedReplacements() != 0 ? "; the command's changes to the collection are made" : "")
                      << '\n';
        code = karuno::krn::ExitUsage;
    }
    err.flush();
    return code;
}
