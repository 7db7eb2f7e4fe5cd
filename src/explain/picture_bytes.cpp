// The kept bytes of the picture.
#include "explain/picture_bytes.h"

#include <algorithm>
#include <cstring>

#include "explain/picture_chars.h"

namespace explain {

// Records parts of a byte stream while it goes by, and afterwards reads a little further through
// the same handle. Each read passes through append, which feeds the windows asked for by keep,
// then the two watches, then a ring of the latest bytes, and moves the read count last. The ring
// lets a window or a watch begin somewhat behind the read count. The lookups has, at, keptFrom and
// copy see the windows only, not the ring. lookPastCells sends its extra bytes through append too,
// so they are kept and watched like the run's own.
bool PictureBytes::has(Offset offset) const {
    return std::any_of(
        windows.begin(), windows.begin() + static_cast<long>(used), [offset](const Window& window) {
            return offset >= window.start && offset - window.start < window.bytes.size();
        });
}

// A kept byte may itself be 0, so the answer alone does not tell whether the byte is kept; has
// does.
unsigned char PictureBytes::at(Offset offset) const {
    for (std::size_t i = 0; i < used; ++i) {
        const Window& window = windows[i];
        if (offset >= window.start && offset - window.start < window.bytes.size()) {
            return window.bytes[static_cast<std::size_t>(offset - window.start)];
        }
    }
    return 0;
}

Offset PictureBytes::keptFrom(Offset offset, Offset end) const {
    // From window to window: each one that holds the next byte takes the run on to its end.
    Offset at = offset;
    // Windows lie in the order they were asked for, not by offset, so the search is repeated until
    // a whole pass moves nothing. With windows [50, 90) and [0, 60), both full, the first pass
    // gets from 0 to 60 and the second to 90.
    for (bool moved = true; at < end && moved;) {
        moved = false;
        for (std::size_t i = 0; i < used; ++i) {
            const Window& window = windows[i];
            Offset filled = window.start + window.bytes.size();
            if (at >= window.start && at < filled) {
                at = std::min(end, filled);
                moved = true;
            }
        }
    }
    return at - offset;
}

// An empty or reversed range gives true and an empty vector. On false, into may hold the bytes in
// front of the first gap.
bool PictureBytes::copy(Offset from, Offset to, std::vector<unsigned char>& into) const {
    into.clear();
    if (to <= from) return true;
    for (std::size_t i = 0; i < used; ++i) {
        const Window& window = windows[i];
        // The first test keeps the subtraction from wrapping, since to lies above from.
        if (from >= window.start && to - window.start <= window.bytes.size()) {
            auto first = window.bytes.begin() + static_cast<long>(from - window.start);
            into.assign(first, first + static_cast<long>(to - from));
            return true;
        }
    }
    // Across windows, byte by byte.
    for (Offset at = from; at < to; ++at) {
        if (!has(at)) return false;
        into.push_back(this->at(at));
    }
    return true;
}

// The windows themselves stay in the vector with their capacity; used alone tells which of them
// count.
void PictureBytes::reset() {
    for (std::size_t i = 0; i < used; ++i) windows[i].bytes.clear();
    used = 0;
    recent.fill(0);
    readSoFar = 0;
    watching = false;
    watchFrom = 0;
    firstBareLineFeed.reset();
    dataEnd.reset();
    pastCellsWatched = false;
    pastCells = 0;
    firstNotLineEnd.reset();
    fileSize.reset();
}

// With 1000 bytes read the ring reaches back to 744, so keep(600, 900) makes the window [744, 900)
// and fills it at once, while keep(100, 200) makes none.
void PictureBytes::keep(Offset from, Offset to) {
    // Bytes read before the recent ones are gone.
    if (from < readSoFar) from = std::max(from, recentStart());
    if (to <= from) return;
    for (std::size_t i = 0; i < used; ++i) {
        if (windows[i].start <= from && to <= windows[i].end) return;
    }
    // A window of an earlier picture is taken again with what it holds room for.
    if (used == windows.size()) windows.emplace_back();
    Window& window = windows[used++];
    window.start = from;
    window.end = to;
    window.bytes.clear();
    for (Offset at = from; at < std::min(to, readSoFar); ++at) window.bytes.push_back(recentAt(at));
}

void PictureBytes::append(const unsigned char* bytes, std::size_t count) {
    Offset first = readSoFar;
    Offset last = readSoFar + count;
    // Windows may overlap, so one read can feed several. A window [10, 20) that holds 4 bytes
    // takes offsets 14 to 19 from a read of 14 to 29.
    for (std::size_t i = 0; i < used; ++i) {
        Window& window = windows[i];
        Offset filled = window.start + window.bytes.size();
        Offset from = std::max(filled, first);
        Offset to = std::min(window.end, last);
        // A window takes a read's bytes only where they go on from what it holds.
        if (from == filled && from < to) {
            window.bytes.insert(window.bytes.end(), bytes + (from - first), bytes + (to - first));
        }
    }
    // Both looks come before the ring and the read count change: look may need the byte just
    // before this read, which a read of 256 bytes or more would overwrite.
    if (watching) look(bytes, count, first);
    if (pastCellsWatched) lookPast(bytes, count, first);
    // Only the last RECENT bytes of the read can be among the recent ones.
    std::size_t skipped = count > RECENT ? count - RECENT : 0;
    // For a first read of 300 bytes, 44 are skipped and offsets 44 to 299 fill each place of the
    // ring once.
    for (std::size_t i = skipped; i < count; ++i) recent[(first + i) % RECENT] = bytes[i];
    readSoFar = last;
}

// An offset beyond the bytes read copies nothing and returns 0.
std::size_t PictureBytes::copyRecent(Offset from, std::array<unsigned char, RECENT>& copy,
                                     Offset& start) const {
    start = std::max(from, recentStart());
    for (Offset at = start; at < readSoFar; ++at)
        copy[static_cast<std::size_t>(at - start)] = recentAt(at);
    return static_cast<std::size_t>(readSoFar - std::min(start, readSoFar));
}

// A line feed found by an earlier watch stays the answer, as look does nothing once one is noted;
// only reset clears it.
void PictureBytes::watchForBareLineFeed(Offset from) {
    watching = true;
    watchFrom = from;
    std::array<unsigned char, RECENT> copy{};
    Offset start = 0;
    std::size_t count = copyRecent(from, copy, start);
    look(copy.data(), count, start);
}

void PictureBytes::look(const unsigned char* bytes, std::size_t count, Offset first) {
    if (firstBareLineFeed) return;
    for (const unsigned char* at = bytes; at < bytes + count;) {
        const auto* lineFeed = static_cast<const unsigned char*>(
            std::memchr(at, LF, static_cast<std::size_t>(bytes + count - at)));
        if (lineFeed == nullptr) return;
        Offset offset = first + static_cast<Offset>(lineFeed - bytes);
        at = lineFeed + 1;
        // The search begins in front of watchFrom where a read straddles it, so earlier line feeds
        // are passed over here.
        if (offset < watchFrom) continue;
        // The byte before is in these bytes, or among the recent ones when it came earlier.
        bool afterCarriageReturn =
            lineFeed > bytes
                ? lineFeed[-1] == CR
                : offset > recentStart() && offset - 1 < readSoFar && recentAt(offset - 1) == CR;
        if (afterCarriageReturn) continue;
        firstBareLineFeed = offset;
        return;
    }
}

void PictureBytes::watchPastCells(Offset from) {
    pastCellsWatched = true;
    pastCells = from;
    std::array<unsigned char, RECENT> copy{};
    Offset start = 0;
    std::size_t count = copyRecent(from, copy, start);
    lookPast(copy.data(), count, start);
}

void PictureBytes::lookPast(const unsigned char* bytes, std::size_t count, Offset first) {
    if (firstNotLineEnd) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (first + i >= pastCells && bytes[i] != CR && bytes[i] != LF) {
            firstNotLineEnd = first + i;
            return;
        }
    }
}

// The size is stored even when nothing more is read. Services that cannot tell it, by a null
// function, an error or a negative answer, leave the record untouched.
void lookPastCells(const platform::FileServices& files, platform::Handle handle,
                   PictureBytes& bytes, const std::atomic<bool>* stop) {
    if (files.bytesLeft == nullptr) return;
    std::int64_t left = -1;
    if (files.bytesLeft(files.context, handle, &left) != 0 || left < 0) return;
    Offset size = bytes.readCount() + static_cast<Offset>(left);
    bytes.fileSize = size;
    // A short file is read to its end, for the picture as meant; a longer one only past the
    // cells, and only while they are followed by line ends.
    bool whole = size <= READ_WHOLE_AT_MOST;
    if (!whole && !bytes.watchingPastCells()) return;
    Offset looked = bytes.pastCellsFrom() + PAST_CELLS_LOOKED;
    unsigned char chunk[4096];
    while (bytes.readCount() < size && (stop == nullptr || !stop->load())) {
        Offset at = bytes.readCount();
        // A longer file is left at the first byte that is no line end, or at the limit past the
        // cells.
        if (!whole && (bytes.notLineEnd() || at >= looked)) break;
        // The limit is kept to the byte. With the cells ending at 3600 it lies at 1052176, so at
        // 1050000 a file of 2000000 bytes is asked for 2176 bytes, not 4096.
        Offset wanted =
            std::min<Offset>(sizeof chunk, (whole ? size : std::min(size, looked)) - at);
        int count = 0;
        // A failed read, or a count outside what was asked for, ends the look without noting an
        // end; what was appended before stays.
        if (files.readSome(files.context, handle, chunk, static_cast<int>(wanted), &count) != 0 ||
            count < 0 || static_cast<Offset>(count) > wanted) {
            return;
        }
        // The file delivered less than its size promised, so the end is noted where the data
        // stopped.
        if (count == 0) {
            bytes.noteEnd();
            return;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    // After a stop or a limit the count is still below the size, and no end is noted.
    if (bytes.readCount() >= size) bytes.noteEnd();
}

}  // namespace explain
