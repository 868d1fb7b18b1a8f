#pragma once
// The whole of a file krn reads as a piece: a pack or import source, a
// data file that pack --append rewrites.

#include <string>

namespace karuno::krn {

// Reads `path` to its end into `bytes` (a pipe or a FIFO too), retrying
// reads that a signal interrupted; false with errno set when it cannot be
// opened or a read fails. Made with the system calls, not a stream: a
// stream throws from inside its iterators on a failed read and loses the
// reason.
bool ReadFileBytes(const std::string& path, std::string& bytes);

}  // namespace karuno::krn
