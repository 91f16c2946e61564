#include "HexLineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Compiled into this file alone, so that the tool needs no hash library at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

// Defined here, so that the header needs no hash library; held on the heap like the read buffer.
struct HexLineReader::ContentHash {
    XXH3_state_t state;
};

namespace {

bool IsRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

HexLineReader::HexLineReader() : chunk(ChunkSize), hash(new ContentHash)
{
    XXH3_64bits_reset(&hash->state);
}

HexLineReader::~HexLineReader()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

bool HexLineReader::Open(const std::string& fileName)
{
    // Checked before opening: opening a FIFO waits for a writer, and opening a device may act on it.
    struct stat status;
    if (stat(fileName.c_str(), &status) != 0 || !IsRegularFile(status)) {
        return false;
    }
    // Opened without waiting and checked again, in case the name changed hands in between.
    descriptor = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || !IsRegularFile(status) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        descriptor = -1;
        return false;
    }
    opened = status;
    return true;
}

bool HexLineReader::ChangedSinceOpen()
{
    // The bytes first, so that a change made while they are read again still shows in the state.
    return !SameBytesAgain() || StateChanged();
}

bool HexLineReader::SameBytesAgain()
{
    const XXH64_hash_t firstPass = XXH3_64bits_digest(&hash->state);
    XXH3_64bits_reset(&hash->state);
    next = 0;
    filled = 0;
    for (off_t at = 0; at < pulled;) {
        const size_t wanted = static_cast<size_t>(std::min<off_t>(pulled - at, static_cast<off_t>(chunk.size())));
        ssize_t got;
        do {
            got = pread(descriptor, chunk.data(), wanted, at);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return false;
        }
        XXH3_64bits_update(&hash->state, chunk.data(), static_cast<size_t>(got));
        at += got;
    }
    return XXH3_64bits_digest(&hash->state) == firstPass;
}

// The device and inode of an open descriptor never change, so they are not compared.
bool HexLineReader::StateChanged() const
{
    struct stat now;
    if (fstat(descriptor, &now) != 0) {
        return true;
    }
    const bool statusChanged = !SameTime(now.st_ctim, opened.st_ctim) && now.st_nlink != 0;
    return now.st_size != opened.st_size || !SameTime(now.st_mtim, opened.st_mtim) || statusChanged;
}

// The characters that arrived: 0 at the end of the file, -1 when the read failed.
ssize_t HexLineReader::Refill()
{
    ssize_t got;
    do {
        got = read(descriptor, chunk.data(), chunk.size());
    } while (got < 0 && errno == EINTR);
    next = 0;
    filled = got > 0 ? static_cast<size_t>(got) : 0;
    XXH3_64bits_update(&hash->state, chunk.data(), filled);
    pulled += static_cast<off_t>(filled);
    return got;
}

void HexLineReader::Keep(const char* text, size_t count)
{
    const size_t room = HeldCharacters - heldSize;
    const size_t kept = count < room ? count : room;
    std::memcpy(held + heldSize, text, kept);
    heldSize += kept;
    if (kept < count) {
        overflowed = true;
        startCodeBeyond = startCodeBeyond || std::memchr(text + kept, ':', count - kept) != nullptr;
    }
}

HexLineReader::LineEnd HexLineReader::ReadLine()
{
    heldSize = 0;
    overflowed = false;
    startCodeBeyond = false;
    for (;;) {
        if (next == filled) {
            const ssize_t got = Refill();
            if (got <= 0) {
                return got == 0 ? LineEnd::FileEnd : LineEnd::ReadFailed;
            }
        }
        const char* start = chunk.data() + next;
        const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', filled - next));
        const size_t count = lineFeed != nullptr ? static_cast<size_t>(lineFeed - start) : filled - next;
        Keep(start, count);
        next += count;
        if (lineFeed != nullptr) {
            ++next;
            // A carriage return at the end of a longer line lies beyond what is held.
            if (!overflowed && heldSize > 0 && held[heldSize - 1] == '\r') {
                --heldSize;
            }
            return LineEnd::LineFeed;
        }
    }
}
