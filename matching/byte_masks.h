#pragma once
// Which bytes of a 64-byte block fall into a set of byte ranges, as one bit
// a byte (bit k for block[k]). The fold and the blank stripper use it to pass
// over bytes they leave alone many at a time. SSE2 on x86-64, a plain loop
// elsewhere or when built with KARUNO_SCALAR (so that the tests run the
// plain loops too); both give the same bits.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

#if defined(__SSE2__) && !defined(KARUNO_SCALAR)
#define KARUNO_USE_SSE2 1
#include <emmintrin.h>
#endif

namespace karuno {

// The bytes low..high, both included.
struct ByteRange {
    std::uint8_t low;
    std::uint8_t high;
};

constexpr bool InRanges(std::span<const ByteRange> ranges, std::uint8_t byte) {
    for (const ByteRange& range : ranges) {
        if (byte >= range.low && byte <= range.high) return true;
    }
    return false;
}

inline constexpr std::size_t MaskBlockSize = 64;

#if defined(KARUNO_USE_SSE2)

namespace byte_masks {

template <ByteRange Range>
inline __m128i InRange(__m128i bytes) {
    if constexpr (Range.low == Range.high) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(Range.low)));
    } else {
        // byte - low, taken as unsigned, is at most high - low.
        const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(Range.low)));
        const __m128i width = _mm_set1_epi8(static_cast<char>(Range.high - Range.low));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, width), offset);
    }
}

template <const auto& Ranges, std::uint8_t Flip, std::size_t... R>
inline std::uint64_t Mask16(const std::uint8_t* bytes, std::index_sequence<R...>) {
    __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if constexpr (Flip != 0) loaded = _mm_xor_si128(loaded, _mm_set1_epi8(static_cast<char>(Flip)));
    const __m128i any = (_mm_setzero_si128() | ... | InRange<Ranges[R]>(loaded));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(any));
}

}  // namespace byte_masks

// Bit k set when block[k] ^ Flip lies in one of the ranges; reads 64 bytes.
template <const auto& Ranges, std::uint8_t Flip = 0>
inline std::uint64_t BlockMask(const std::uint8_t* block) {
    constexpr auto each = std::make_index_sequence<std::size(Ranges)>();
    return byte_masks::Mask16<Ranges, Flip>(block, each) |
           (byte_masks::Mask16<Ranges, Flip>(block + 16, each) << 16) |
           (byte_masks::Mask16<Ranges, Flip>(block + 32, each) << 32) |
           (byte_masks::Mask16<Ranges, Flip>(block + 48, each) << 48);
}

#else

template <const auto& Ranges, std::uint8_t Flip = 0>
inline std::uint64_t BlockMask(const std::uint8_t* block) {
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < MaskBlockSize; ++k) {
        if (InRanges(Ranges, static_cast<std::uint8_t>(block[k] ^ Flip))) mask |= std::uint64_t{1} << k;
    }
    return mask;
}

#endif

// Copies `length` bytes from `from` to `to` in pieces of 16, at least two
// pieces whatever the length, so that the short runs between the bytes a
// caller stops at take no branch: up to 32 bytes more than `length` are
// read and written. `to` must not overlap what is read.
inline void CopyInPieces(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    std::size_t k = 0;
    do {
#if defined(KARUNO_USE_SSE2)
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 16), second);
#else
        for (std::size_t b = 0; b < 32; ++b) to[k + b] = from[k + b];
#endif
        k += 32;
    } while (k < length);
}

// Moves the 64 bytes at `from` to `to`, which may overlap them: all are read
// before any is written.
inline void MoveBlock(std::uint8_t* to, const std::uint8_t* from) {
#if defined(KARUNO_USE_SSE2)
    const __m128i piece0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i piece1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i piece2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i piece3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), piece0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), piece1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), piece2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), piece3);
#else
    std::memmove(to, from, MaskBlockSize);
#endif
}

// Copies exactly `length` bytes (at most 2 * MaskBlockSize) from `from` to
// `to`, which must not overlap: pieces of 16, the last one ending with the
// last byte.
inline void CopyExactly(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
#if defined(KARUNO_USE_SSE2)
    if (length >= 16) {
        std::size_t k = 0;
        for (; k + 16 < length; k += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16)));
        return;
    }
#endif
    for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
}

}  // namespace karuno
