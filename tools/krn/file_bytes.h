#pragma once
// The whole of a file krn reads as a piece: a pack or import source, a
// data file that pack --append rewrites.

#include <cstdint>
#include <string>

namespace karuno::krn {

// Reads `path` to its end into `bytes` (a pipe or a FIFO too), retrying
// reads that a signal interrupted; false with errno set when it cannot be
// opened or a read fails. Made with the system calls, not a stream: a
// stream throws from inside its iterators on a failed read and loses the
// reason.
// Bounded by SourceBytesMax: a larger file, or a stream that goes on past
// it, fails with EFBIG; a device that is no terminal (/dev/zero) or a
// pseudo-file that reads on past its size (/proc/self/pagemap) with ENODEV,
// before it is read into memory.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// The largest source read: far more than the records of a category (each
// data file at most 100 records), far less than memory.
inline constexpr std::int64_t SourceBytesMax = 1LL << 30;

}  // namespace karuno::krn
