#ifndef OLMTOOL_IMAGE_HEXLINEREADER_H
#define OLMTOOL_IMAGE_HEXLINEREADER_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the lines of a HEX file. Of each line it holds no more than the longest
// record can use, and notes whether a start code lies beyond that, so that its
// memory stays the same however long a line is.
class HexLineReader {
public:
    // How the last read ended.
    enum class LineEnd {
        LineFeed,    // a line feed; more may follow
        FileEnd,     // the end of the file, which also ends the line
        ReadFailed,  // a read of the file failed: what came before may be any part of the file
    };

    // A record of 0xFF data bytes: start code, byte count, address, type, data, checksum.
    static constexpr size_t HeldCharacters = 2 * 0xFF + 11;
    static constexpr size_t ChunkSize = 64 * 1024;

    HexLineReader();
    ~HexLineReader();
    HexLineReader(const HexLineReader&) = delete;
    HexLineReader& operator=(const HexLineReader&) = delete;

    // False for a name that is no regular file (a FIFO, a device, a folder),
    // which is not opened at all, and for a file that does not open. Never waits:
    // should the name change hands between the check and the open, the open
    // does not block and the file is checked again. Notes the opened file's
    // state for ChangedSinceOpen. Once per reader: a second Open would leave the
    // first file's descriptor open.
    bool Open(const std::string& fileName);

    // The opened file is no longer as Open found it, checked once reading is done.
    // First its bytes: every byte the reads pulled in so far (the whole of each
    // chunk, so also what follows the last line taken) is read again through the
    // open descriptor, never by name, and a hash of that second pass is compared
    // with one of the first; a second pass that differs, ends early or fails is a
    // change. This alone sees a rewrite of the same size within one tick of a
    // coarse clock, which leaves every time as it was. Then its state: size,
    // modification time, or status-change time (a rewrite that sets the
    // modification time back, as "cp -p" does, shows only there); also when its
    // state cannot be had. A status-change time that moved is no change only for
    // a file with no name left (a rename over the name, or a removal, unlinks
    // it, which leaves its contents whole); a file that merely gained or lost a
    // name may have been rewritten meanwhile. The second pass reuses the read
    // buffer: no line is to be read after this.
    bool ChangedSinceOpen();

    // Reads up to the next line feed, which ends the line and is dropped together
    // with a carriage return just before it; the end of the file ends the line
    // there. A read interrupted by a signal is repeated; any other failed read
    // gives ReadFailed, never FileEnd, so a file cut short by a read error is
    // not taken for a whole one.
    LineEnd ReadLine();

    // The held characters of the last line read, valid until the next read.
    std::string_view Line() const { return std::string_view(held, heldSize); }
    // A ":" stood in the last line past its held characters.
    bool StartCodeBeyondHeld() const { return startCodeBeyond; }

private:
    struct ContentHash;  // a running hash of the bytes read

    int descriptor = -1;
    struct stat opened {};  // the file's state at Open
    std::vector<char> chunk;
    std::unique_ptr<ContentHash> hash;
    off_t pulled = 0;   // bytes read from the file so far, every one of them hashed
    size_t next = 0;    // first unread character of the chunk
    size_t filled = 0;  // characters in the chunk
    char held[HeldCharacters];
    size_t heldSize = 0;
    bool overflowed = false;       // the line is longer than what is held
    bool startCodeBeyond = false;  // kept over every chunk the line spans

    ssize_t Refill();
    bool SameBytesAgain();
    bool StateChanged() const;
    void Keep(const char* text, size_t count);
};

#endif
