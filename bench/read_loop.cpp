// The reading limit of a search over data files: reads every file named on
// the command line whole, in pieces of 128 KB, and prints the number of
// bytes and of line feeds, so that no search can read the same files faster
// than this loop does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char> buffer(131072);
    unsigned long long bytes = 0;
    unsigned long long lineFeeds = 0;
    for (int k = 1; k < argc; ++k) {
        const int fd = ::open(argv[k], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "karuno-read-loop: %s: %s\n", argv[k], std::strerror(errno));
            return 1;
        }
        ssize_t got;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
            bytes += static_cast<unsigned long long>(got);
            for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(
                                                     p, '\n', static_cast<std::size_t>(buffer.data() + got - p))));
                 ++p)
                ++lineFeeds;
        }
        ::close(fd);
    }
    std::printf("%llu bytes, %llu lines\n", bytes, lineFeeds);
    return 0;
}
