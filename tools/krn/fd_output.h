#pragma once
// Standard output as krn writes it: a buffer over a file descriptor that
// remembers why a write failed, so that a full disk or a closed descriptor
// is reported instead of ending in silence.

#include <streambuf>
#include <memory>

namespace karuno::krn {

class FdOutputBuffer : public std::streambuf {
public:
    explicit FdOutputBuffer(int fd);
    ~FdOutputBuffer() override;
    FdOutputBuffer(const FdOutputBuffer&) = delete;
    FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

    // Writes what is buffered and closes the descriptor; false when any
    // write or the close failed (see Error).
    bool Close();
    // The errno of the first failed write or close; 0 when none failed.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    bool WriteAll(const char* data, std::size_t size);
    bool Drain();

    int fd_;
    int error_ = 0;
    // Left unset until written: most commands fill a little of it, and
    // setting it all would touch every page of it at start.
    std::unique_ptr<char[]> buffer_;
};

}  // namespace karuno::krn
