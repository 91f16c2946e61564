#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "HexLineReader.h"
#include "ImageTestSupport.h"

namespace {

// The longest record followed, on one line that lone carriage returns do not end,
// by more records: the line spans two chunks of the file, and its last start code
// lies in the first one, so the second chunk alone holds none.
TEST(HexLineReader, StartCodeBeyondHeldIsKeptOverEveryChunkOfTheLine)
{
    std::string longest = ":FF000000";
    longest += std::string(2 * 0xFF + 2, '0');
    ASSERT_EQ(longest.size(), HexLineReader::HeldCharacters);
    std::string text;
    while (text.size() + longest.size() + 1 < HexLineReader::ChunkSize - 32) {
        text += longest + "\r";
    }
    const std::string shortRecord = HexLine("0400100011223344") + "\r";
    const size_t lastStartCode = HexLineReader::ChunkSize - 4;
    while (text.size() + shortRecord.size() <= lastStartCode) {
        text += shortRecord;
    }
    text += std::string(lastStartCode - text.size(), '\r');
    text += ":00000001FF\r";
    ASSERT_GT(text.size(), HexLineReader::ChunkSize);

    ScratchFolder folder;
    HexLineReader reader;
    ASSERT_TRUE(reader.Open(folder.Write("image.hex", text)));
    EXPECT_EQ(reader.ReadLine(), HexLineReader::LineEnd::FileEnd);
    EXPECT_EQ(reader.Line(), longest);
    EXPECT_TRUE(reader.StartCodeBeyondHeld());
}

// The end of each line as the importer must tell them apart: only a line feed
// promises more, the end of the file ends the last line whatever it holds.
TEST(HexLineReader, EachLineSaysHowItEnded)
{
    ScratchFolder folder;
    HexLineReader reader;
    ASSERT_TRUE(reader.Open(folder.Write("image.hex", ":0A\r\n:0B\n:0C\r")));
    EXPECT_EQ(reader.ReadLine(), HexLineReader::LineEnd::LineFeed);
    EXPECT_EQ(reader.Line(), ":0A");
    EXPECT_EQ(reader.ReadLine(), HexLineReader::LineEnd::LineFeed);
    EXPECT_EQ(reader.Line(), ":0B");
    EXPECT_EQ(reader.ReadLine(), HexLineReader::LineEnd::FileEnd);
    EXPECT_EQ(reader.Line(), ":0C\r");
    EXPECT_FALSE(reader.StartCodeBeyondHeld());
}

void Rewrite(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Rewrites the file in place and sets its times back, as "cp -p" does; its
// status-change time is made to move, even within one tick of the clock.
void RewriteKeepingTimes(const std::string& path, const std::string& content)
{
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    Rewrite(path, content);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after;
    for (;;) {
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            return;
        }
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// What befalls an open file, and whether the reader takes it for a change of the
// file it reads: only a rename over the name, or a removal, leaves it whole. Each
// befalls the file once before any line is read, when only its state can show a
// change, and once after every line is read, when its bytes are read again too.
TEST(HexLineReader, ChangedSinceOpenTellsARewriteFromARename)
{
    const std::string first = HexLine("0400100011223344") + "\n:00000001FF\n";
    const std::string second = HexLine("0400100055667788") + "\n:00000001FF\n";
    ASSERT_EQ(first.size(), second.size());
    struct Case {
        const char* name;
        void (*befall)(const std::string& path, const std::string& other);
        bool changed;              // before any line is read
        bool changedAfterReading;  // after every line is read
    };
    const Case cases[] = {
        {"left alone", [](const std::string&, const std::string&) {}, false, false},
        {"rewritten", [](const std::string& path, const std::string& other) { Rewrite(path, other); }, true, true},
        {"rewritten with its times set back",
         [](const std::string& path, const std::string& other) { RewriteKeepingTimes(path, other); }, true, true},
        {"grown", [](const std::string& path, const std::string&) { std::ofstream(path, std::ios::app) << "\n"; }, true,
         true},
        {"renamed over",
         [](const std::string& path, const std::string& other) {
             const std::string newer = path + ".new";
             std::ofstream(newer, std::ios::binary) << other;
             ASSERT_EQ(std::rename(newer.c_str(), path.c_str()), 0);
         },
         false, false},
        {"removed", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); }, false,
         false},
        // The link count moves too, yet the contents changed.
        {"rewritten and given a second name",
         [](const std::string& path, const std::string& other) {
             Rewrite(path, other);
             ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0);
         },
         true, true},
        // Only the size still shows: the times are set back, and the link count moved.
        {"grown with its times set back and given a second name",
         [](const std::string& path, const std::string& other) {
             RewriteKeepingTimes(path, other + "\n");
             ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0);
         },
         true, true},
        // Only the status-change time shows, and the file still has a name.
        {"rewritten with its times set back and given a second name",
         [](const std::string& path, const std::string& other) {
             RewriteKeepingTimes(path, other);
             ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0);
         },
         true, true},
        // Its state is that of a removed file: only bytes read before can show the rewrite.
        {"rewritten with its times set back and removed",
         [](const std::string& path, const std::string& other) {
             RewriteKeepingTimes(path, other);
             ASSERT_EQ(unlink(path.c_str()), 0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        for (const bool readFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readFirst ? ", every line read first" : ", no line read first"));
            ScratchFolder folder;
            const std::string path = folder.Write("image.hex", first);
            // Times long past, so that a rewrite in the clock tick of this write still shows.
            const timespec longAgo[2] = {{86400, 0}, {86400, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
            HexLineReader reader;
            ASSERT_TRUE(reader.Open(path));
            if (readFirst) {
                while (reader.ReadLine() == HexLineReader::LineEnd::LineFeed) {
                }
                ASSERT_EQ(reader.Line(), "");
            }
            c.befall(path, second);
            EXPECT_EQ(reader.ChangedSinceOpen(), readFirst ? c.changedAfterReading : c.changed);
        }
    }
}

}  // namespace
