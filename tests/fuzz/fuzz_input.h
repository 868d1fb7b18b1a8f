#pragma once
// What the fuzz targets share: the input taken apart from its front, and a
// scratch collection directory that lives as long as the fuzzing process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace karuno::fuzzing {

// Takes the input apart from its front: single bytes, runs of a given
// length, the rest. Past the end everything reads as zero or empty.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::string Bytes(std::size_t count) {
        const std::size_t taken = count < size_ - position_ ? count : size_ - position_;
        std::string bytes(reinterpret_cast<const char*>(data_ + position_), taken);
        position_ += taken;
        return bytes;
    }
    std::string Rest() { return Bytes(size_ - position_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The scratch directory of the process; each input writes its files afresh.
inline testing::TempDir& Scratch() {
    static testing::TempDir dir;
    return dir;
}

}  // namespace karuno::fuzzing

// A violated invariant: the fuzzer reports the input that led to it, and
// the line of the invariant on standard error.
#define FUZZ_REQUIRE(condition)                                                                  \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
