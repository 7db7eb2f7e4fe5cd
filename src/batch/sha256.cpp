// SHA-256 as FIPS 180-4 defines it, over bytes in big-endian words on any system.
#include "batch/sha256.h"

#include <cstring>

namespace batch {
namespace {

// Computes a SHA-256 digest of bytes handed over in pieces of any size. Adding gathers them into
// 64-byte blocks, each compressed into eight running state words, and keeps an incomplete block
// for the next call. Finishing pads the message through that same path and reads the digest from
// the state. It changes the state and does not reset it, so it comes once, after the last piece.
constexpr std::uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t INITIAL_STATE[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// by must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotateRight(std::uint32_t value, int by) {
    return (value >> by) | (value << (32 - by));
}

}  // namespace

Sha256::Sha256() { std::memcpy(state, INITIAL_STATE, sizeof state); }

void Sha256::compress(const std::uint8_t* block) {
    std::uint32_t words[64];
    for (std::size_t i = 0; i < 16; ++i) {
        // Each byte is widened to unsigned before shifting, since a byte promoted to int could
        // reach the sign bit at 24.
        words[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
                   static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(block[4 * i + 2]) << 8 |
                   static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    // Each further word is derived from four earlier ones, so the order matters: word 16 uses
    // words 0, 1, 9 and 14.
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 =
            rotateRight(words[i - 15], 7) ^ rotateRight(words[i - 15], 18) ^ (words[i - 15] >> 3);
        std::uint32_t s1 =
            rotateRight(words[i - 2], 17) ^ rotateRight(words[i - 2], 19) ^ (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    std::uint32_t e = state[4];
    std::uint32_t f = state[5];
    std::uint32_t g = state[6];
    std::uint32_t h = state[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        std::uint32_t choice = (e & f) ^ (~e & g);
        std::uint32_t first = h + s1 + choice + ROUND_CONSTANTS[i] + words[i];
        std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        std::uint32_t second = s0 + majority;
        // The variables shift down one place from the last to the first, so each is copied before
        // it is overwritten; e and a then take the new sums.
        h = g;
        g = f;
        f = e;
        e = d + first;
        d = c;
        c = b;
        b = a;
        a = first + second;
    }
    // The block's result is added to the state it started from, modulo 2^32, which chains the
    // blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::add(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    total += count;
    if (pendingCount > 0) {
        // Takes no more than fills the block: with 60 bytes pending and 10 given, 4 are taken and
        // compressed with them, and 6 remain for below.
        std::size_t taken = count < 64 - pendingCount ? count : 64 - pendingCount;
        std::memcpy(pending + pendingCount, at, taken);
        pendingCount += taken;
        at += taken;
        count -= taken;
        // A block still short must return here, or the code below would reset pendingCount and
        // lose the gathered bytes.
        if (pendingCount < 64) return;
        compress(pending);
        pendingCount = 0;
    }
    for (; count >= 64; at += 64, count -= 64) compress(at);
    std::memcpy(pending, at, count);
    pendingCount = count;
}

std::array<std::uint8_t, 32> Sha256::finish() {
    // The message ends with one 1 bit, zeros up to 8 bytes short of a block, and its length in
    // bits as a big-endian 64-bit number.
    std::uint64_t bits = total * 8;
    // 72 bytes hold the longest padding, 64 bytes when 56 are pending. The bit length is taken
    // beforehand because add() counts padding in total too.
    std::uint8_t padding[72] = {0x80};
    // With 3 bytes pending, 53 reach 56, and the length fills the block. With 60 pending no room
    // is left for the length, so 60 more run into a second block, up to 120.
    std::size_t zeros = (pendingCount < 56 ? 56 : 120) - pendingCount;
    add(padding, zeros);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    add(length, sizeof length);
    std::array<std::uint8_t, 32> digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string Sha256::finishHex() {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : finish()) {
        // High half first, with leading zeros kept, so 0x0a gives "0a" and the text is 64
        // characters long.
        text += HEX[byte >> 4];
        text += HEX[byte & 0xF];
    }
    return text;
}

}  // namespace batch
