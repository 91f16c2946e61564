#include <gtest/gtest.h>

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

}  // namespace
