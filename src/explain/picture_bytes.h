// The bytes of the picture file that the run read, as far as a report needs them: a few windows
// of bounded length at their offsets in the file, the count of every byte read, and the file's
// size when it is a plain file. However long the file, what is kept stays small.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace explain {

// An offset in the picture file, counted from 0; 64 bits on every system.
using Offset = std::uint64_t;

class PictureBytes {
public:
    // How many of the most recent bytes read are still at hand when a window is asked for: more
    // than one read of the reader's buffer and one number token behind what it consumed.
    static constexpr std::size_t RECENT = 256;

    // How many bytes the run read.
    [[nodiscard]] Offset readCount() const { return readSoFar; }
    // Whether the byte at offset was read and is kept.
    [[nodiscard]] bool has(Offset offset) const;
    // The kept byte at offset, or 0 for one that is not kept.
    [[nodiscard]] unsigned char at(Offset offset) const;
    // How many bytes from offset on, up to end, are kept one after the other.
    [[nodiscard]] Offset keptFrom(Offset offset, Offset end) const;

    // The file's size, learnt from the file services while it was open; none for a device, a
    // pipe or services that cannot tell.
    std::optional<Offset> fileSize;

    // While the run reads. Keeps the bytes [from, to): those already read as far as the recent
    // bytes reach back, the rest as they arrive.
    void keep(Offset from, Offset to);
    // Takes the bytes of one read, which follow those of the read before.
    void append(const unsigned char* bytes, std::size_t count);
    // From now on notes the first LF at or after offset that does not follow a CR, until
    // stopWatching; the recent bytes are looked at at once.
    void watchForBareLineFeed(Offset from);
    void stopWatching() { watching = false; }
    [[nodiscard]] std::optional<Offset> bareLineFeed() const { return firstBareLineFeed; }

private:
    struct Window {
        Offset start;
        Offset end;                        // the end asked for
        std::vector<unsigned char> bytes;  // [start, start + bytes.size()), filled as they come
    };
    [[nodiscard]] unsigned char recentAt(Offset offset) const { return recent[offset % RECENT]; }
    [[nodiscard]] Offset recentStart() const {
        return readSoFar - (readSoFar < RECENT ? readSoFar : RECENT);
    }
    // Looks for the bare LF among bytes read from offset first on.
    void look(const unsigned char* bytes, std::size_t count, Offset first);

    std::vector<Window> windows;
    std::array<unsigned char, RECENT> recent{};  // byte k of the file at k % RECENT
    Offset readSoFar = 0;
    bool watching = false;
    Offset watchFrom = 0;
    std::optional<Offset> firstBareLineFeed;
};

}  // namespace explain
