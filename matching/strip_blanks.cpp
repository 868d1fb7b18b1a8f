// The blank stripper: a text without CR, LF, blanks and ideographic spaces,
// block by block where nothing is to be left out.

#include "matching/strip_blanks.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "matching/byte_masks.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

constexpr const std::uint8_t* IdeographicSpace = IdeographicSpacePair;
inline constexpr ByteRange StrippedBytes[] = {{0x0A, 0x0A}, {0x0D, 0x0D}, {0x20, 0x20}};
inline constexpr ByteRange PairFirst[] = {{IdeographicSpace[0], IdeographicSpace[0]}};
inline constexpr ByteRange PairSecond[] = {{IdeographicSpace[1], IdeographicSpace[1]}};

constexpr bool IsStripped(std::uint8_t byte) { return InRanges(StrippedBytes, byte); }

constexpr bool StrippedBytesAgreeWithByteClasses() {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        if (IsStripped(byte) != IsStrippedByte(byte)) return false;
    }
    return true;
}
static_assert(StrippedBytesAgreeWithByteClasses());

// A block reads its 64 bytes, the one after them (the second byte of a
// pair) and up to 32 more when it copies a run.
constexpr std::size_t StripBlockReach = MaskBlockSize + 33;

// The bytes of the 64 at `block` to leave out. `pairGoesOn` says on entry
// that byte 0 is the second byte of a pair begun by the block before, and on
// return the same of the next block. A pair is left out wherever its two
// bytes stand side by side: its first byte, 0x81, is never the second byte
// of another pair.
std::uint64_t LeftOut(const std::uint8_t* block, bool& pairGoesOn) {
    const std::uint64_t seconds = (BlockMask<PairSecond>(block) >> 1) |
                                  (std::uint64_t{block[MaskBlockSize] == IdeographicSpace[1]} << 63);
    const std::uint64_t pairs = BlockMask<PairFirst>(block) & seconds;
    const std::uint64_t left = BlockMask<StrippedBytes>(block) | pairs | (pairs << 1) | (pairGoesOn ? 1U : 0U);
    pairGoesOn = (pairs >> 63) != 0;
    return left;
}

// Copies the 64 bytes at `block` but those of `left` into `stripped`;
// returns the bytes written.
std::size_t StripBlock(const std::uint8_t* block, std::uint64_t left, std::uint8_t* stripped) {
    std::size_t p = 0;
    std::size_t o = 0;
    while (left != 0) {
        const auto q = static_cast<std::size_t>(std::countr_zero(left));
        left &= left - 1;
        CopyInPieces(stripped + o, block + p, q - p);
        o += q - p;
        p = q + 1;
    }
    CopyInPieces(stripped + o, block + p, MaskBlockSize - p);
    return o + MaskBlockSize - p;
}

}  // namespace

void StripBlanks(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    const std::size_t length = std::strlen(source);
    std::size_t i = 0;
    std::size_t o = 0;
    // Blocks of 64 bytes, each stripped into a buffer of its own and moved
    // out when done: the output never passes what has been read, so
    // stripping in place overwrites only bytes already stripped.
    std::uint8_t stripped[2 * StripBlockReach];
    bool pairGoesOn = false;  // the last block ended with the 0x81 of a pair
    while (i + StripBlockReach <= length) {
        const std::uint64_t left = LeftOut(in + i, pairGoesOn);
        if (left == 0) {
            // Nothing to leave out: in place and before the first loss the
            // block stands where it is already.
            if (out + o != in + i) MoveBlock(out + o, in + i);
            o += MaskBlockSize;
        } else {
            const std::size_t written = StripBlock(in + i, left, stripped);
            CopyExactly(out + o, stripped, written);
            o += written;
        }
        i += MaskBlockSize;
    }
    if (pairGoesOn) ++i;  // the 0x40 of that pair
    for (;; ++i) {
        const std::uint8_t byte = in[i];
        if (IsStripped(byte)) continue;
        if (byte == IdeographicSpace[0] && in[i + 1] == IdeographicSpace[1]) {  // wherever the pair stands
            ++i;
            continue;
        }
        out[o++] = byte;
        if (byte == 0x00) return;
    }
}

}  // namespace karuno
