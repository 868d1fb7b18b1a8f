/*
 * Collects output in one buffer and passes it to a file descriptor by write. overflow, sync,
 * xsputn and Close empty the buffer through Drain, which calls WriteAll. The first error stays in
 * error_, and WriteAll then refuses further output.
 */
#include "tools/krn/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "collection/file_replacement.h"

namespace karuno::krn {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd) : fd_(fd), buffer_(new char[BufferSize]) {
    setp(buffer_.get(), buffer_.get() + BufferSize);
}

FdOutputBuffer::~FdOutputBuffer() { Drain(); }

bool FdOutputBuffer::WriteAll(const char* data, std::size_t size) {
    if (error_ != 0) return false;
    int interrupted = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        // Retries are counted over the whole call, so a steady run of signals ends as an error.
        if (written < 0 && errno == EINTR && ++interrupted <= InterruptedCallRetries) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in for it.
            error_ = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FdOutputBuffer::Drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // Reset before writing: a failed block is dropped, not sent again.
    setp(buffer_.get(), buffer_.get() + BufferSize);
    return pending == 0 || WriteAll(buffer_.get(), pending);
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int FdOutputBuffer::sync() { return Drain() ? 0 : -1; }

std::streamsize FdOutputBuffer::xsputn(const char* data, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // Buffered bytes go out first to keep the order; a block too large for the free room then
    // skips the buffer.
    if (!Drain() || !WriteAll(data, size)) return 0;
    return count;
}

bool FdOutputBuffer::Close() {
    const bool drained = Drain();
    if (fd_ < 0) return drained && error_ == 0;
    const int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is closed even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR && error_ == 0) error_ = errno;
    return drained && error_ == 0;
}

}  // namespace karuno::krn
