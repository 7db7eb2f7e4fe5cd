// SHA-256 (FIPS 180-4), small and portable, for the digests that let shard reports prove which
// list they were cut from: the same bytes give the same digest on every system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace batch {

class Sha256 {
public:
    Sha256();
    void add(const void* bytes, std::size_t count);
    // The digest of everything added; the object is spent after it.
    std::array<std::uint8_t, 32> finish();
    // The same in 64 lower-case hexadecimal digits.
    std::string finishHex();

private:
    void compress(const std::uint8_t* block);

    std::uint32_t state[8];
    std::uint8_t pending[64];
    std::size_t pendingCount = 0;
    std::uint64_t total = 0;  // bytes added
};

}  // namespace batch
