// The bytes of the picture file that the run read, as far as a report needs them: a few windows
// of bounded length at their offsets in the file, the count of every byte read, and the file's
// size when it is a plain file. However long the file, what is kept stays small.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_services.h"

namespace explain {

// An offset in the picture file, counted from 0; 64 bits on every system.
using Offset = std::uint64_t;

// A plain file no longer than this is read to its end, so that the whole of it is known: no
// picture drawn for figures is longer, whatever its characters and line ends.
constexpr Offset READ_WHOLE_AT_MOST = 16384;
// How far past the last cell a plain file is read while all it holds there are line ends, so
// that a long run of them is told as what it is, and no file can hold the look for long.
constexpr Offset PAST_CELLS_LOOKED = Offset{1} << 20U;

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
    // The kept bytes [from, to) into a vector: false when not all of them are kept.
    bool copy(Offset from, Offset to, std::vector<unsigned char>& into) const;

    // Back to no byte read and none kept, for another picture; what the windows held room for
    // stays, so that one record serves picture after picture.
    void reset();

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

    // A read that delivered nothing: the data ends after the bytes read.
    void noteEnd() { dataEnd = readSoFar; }
    // Where a read found the end of the data, if one did.
    [[nodiscard]] std::optional<Offset> endFound() const { return dataEnd; }

    // From now on notes the first byte at or after offset that is no line end (CR or LF): what
    // follows the picture's last cell. The recent bytes are looked at at once.
    void watchPastCells(Offset from);
    [[nodiscard]] bool watchingPastCells() const { return pastCellsWatched; }
    [[nodiscard]] Offset pastCellsFrom() const { return pastCells; }
    [[nodiscard]] std::optional<Offset> notLineEnd() const { return firstNotLineEnd; }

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
    // The recent bytes from offset from on, as far back as they reach, copied out: how many, and
    // in start the offset of the first.
    std::size_t copyRecent(Offset from, std::array<unsigned char, RECENT>& copy,
                           Offset& start) const;
    // Looks for the bare LF among bytes read from offset first on.
    void look(const unsigned char* bytes, std::size_t count, Offset first);
    // Looks for a byte that is no line end among bytes read from offset first on.
    void lookPast(const unsigned char* bytes, std::size_t count, Offset first);

    std::vector<Window> windows;  // the first used of them
    std::size_t used = 0;
    std::array<unsigned char, RECENT> recent{};  // byte k of the file at k % RECENT
    Offset readSoFar = 0;
    bool watching = false;
    Offset watchFrom = 0;
    std::optional<Offset> firstBareLineFeed;
    std::optional<Offset> dataEnd;
    bool pastCellsWatched = false;
    Offset pastCells = 0;
    std::optional<Offset> firstNotLineEnd;
};

// Once the run is done with the picture's handle, before it goes back: the file's size, from
// the services, and when the watch past the cells is on, the bytes after those the run read,
// read on through the same handle (so that no byte is read twice) as long as they are line
// ends, up to PAST_CELLS_LOOKED bytes past the last cell, and to the end of a file no longer
// than READ_WHOLE_AT_MOST. Only a plain file is read on: a pipe or a device could keep it
// waiting. A read stops at once once stop is set (null: nothing stops it).
void lookPastCells(const platform::FileServices& files, platform::Handle handle,
                   PictureBytes& bytes, const std::atomic<bool>* stop);

}  // namespace explain
