// serve, as krn runs it: by the piece that holds the web server, krn-serve
// beside krn, which takes over the process with the same arguments. krn
// itself is not linked with the server's libraries (HTTP, TLS,
// compression), so that no other command pays for loading them.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/krn/commands.h"

namespace karuno::krn {

int RunServe(Context& context) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string piece = (error ? std::filesystem::path("krn") : self).parent_path() / "krn-serve";
    std::vector<std::string> args{piece};
    args.insert(args.end(), context.given.begin(), context.given.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    context.io.out.flush();
    context.io.err.flush();
    ::execv(piece.c_str(), argv.data());
    context.io.err << "krn serve: cannot run " << piece << ": " << std::strerror(errno) << '\n';
    return ExitUsage;
}

}  // namespace karuno::krn
