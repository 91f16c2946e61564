/*
 * Checks how UserIdData turns eight stored locations into four user ID bytes, tells a TX module
 * from an RX module, and prints the result. ReadUserId stands for a successful read: it copies the
 * locations into idNibbles, sets userIdValid and calls GetUserId. Only that packing step updates
 * userId, which the mode checks and DumpUserId then read. The print tests also pin down which
 * std::cout format settings the printing changes and which it leaves.
 */
#include "OutputCapture.h"
#include "UserIdData.h"

#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Kind { Tx, Rx, Unknown };

// Copies the packed bytes into an array so gtest can compare and print them whole.
std::array<uint8_t, 4> Bytes(const UserIdData& id)
{
    return {id.userId[0], id.userId[1], id.userId[2], id.userId[3]};
}

// The order matters: userIdValid must be set before GetUserId, since an invalid object packs
// nothing.
UserIdData ReadUserId(const std::array<uint8_t, 8>& locations)
{
    UserIdData id;
    std::copy(locations.begin(), locations.end(), id.idNibbles);
    id.userIdValid = true;
    id.GetUserId();
    return id;
}

}  // namespace

TEST(UserId, NewObjectHoldsTheDefaultLocationsUnpacked)
{
    UserIdData id;
    EXPECT_EQ(std::vector<uint8_t>(id.idNibbles, id.idNibbles + 8), (std::vector<uint8_t>{0, 1, 0, 3, 0, 0, 0, 3}));
    EXPECT_FALSE(id.userIdValid);
    EXPECT_EQ(Bytes(id), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(UserId, PacksLocationsAndTellsTheKind)
{
    // Each pair of locations makes one byte as first*16 plus second, kept to eight bits; for 0xFF,
    // 0xFF that is 0xFF0 + 0xFF = 0x10EF, giving 0xEF. The cases show the first byte's high nibble
    // choosing the kind: 0 gives TX, 8 gives RX, and 1, 5, 7, 9 and E give neither.
    struct Case {
        std::array<uint8_t, 8> locations;
        std::array<uint8_t, 4> userId;
        Kind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {{0, 1, 0, 3, 0, 0, 0, 3},
         {0x01, 0x03, 0x00, 0x03},
         Tx,
         {"TX Module detected.", "User ID is:      01.03.00.03"}},
        {{8, 1, 0, 3, 0, 0, 0, 3},
         {0x81, 0x03, 0x00, 0x03},
         Rx,
         {"RX Module detected.", "User ID is:      81.03.00.03"}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xEF, 0xEF, 0xEF, 0xEF},
         Unknown,
         {"Unknown Module detected.", "User ID is:      EF.EF.EF.EF"}},
        // Locations are not masked: the high bits of the first fall off, the second is added whole.
        {{0x12, 0x34, 0x0A, 0x0B, 0, 0, 0x0F, 0x0F},
         {0x54, 0xAB, 0x00, 0xFF},
         Unknown,
         {"Unknown Module detected.", "User ID is:      54.AB.00.FF"}},
        {{0, 0x0F, 0, 0, 0, 0, 0, 0}, {0x0F, 0, 0, 0}, Tx, {"TX Module detected.", "User ID is:      0F.00.00.00"}},
        {{8, 0x0F, 0, 0, 0, 0, 0, 0}, {0x8F, 0, 0, 0}, Rx, {"RX Module detected.", "User ID is:      8F.00.00.00"}},
        {{1, 0, 0, 0, 0, 0, 0, 0},
         {0x10, 0, 0, 0},
         Unknown,
         {"Unknown Module detected.", "User ID is:      10.00.00.00"}},
        {{7, 0x0F, 0, 0, 0, 0, 0, 0},
         {0x7F, 0, 0, 0},
         Unknown,
         {"Unknown Module detected.", "User ID is:      7F.00.00.00"}},
        {{9, 0, 0, 0, 0, 0, 0, 0},
         {0x90, 0, 0, 0},
         Unknown,
         {"Unknown Module detected.", "User ID is:      90.00.00.00"}},
    };
    for (const Case& c : cases) {
        UserIdData id = ReadUserId(c.locations);
        // The last expected line names the case in any failure message.
        std::string what = c.lines.back();
        EXPECT_EQ(Bytes(id), c.userId) << what;
        EXPECT_EQ(id.ChkXmtMode(), c.kind == Tx) << what;
        EXPECT_EQ(id.ChkRcvMode(), c.kind == Rx) << what;
        // A new OutputCapture for each case, so each capture holds only that case's two lines.
        testsupport::OutputCapture out;
        id.DumpUserId();
        EXPECT_EQ(out.Lines(), c.lines);
    }
}

TEST(UserId, NotValidPacksNothingAndTellsNoKind)
{
    // Both first bytes would give TX or RX if the object were valid, so the false mode checks show
    // that validity gates them.
    for (uint8_t first : {0x00, 0x80}) {
        UserIdData id;
        id.userId[0] = first;
        id.GetUserId();
        EXPECT_EQ(Bytes(id), (std::array<uint8_t, 4>{first, 0, 0, 0}));
        EXPECT_FALSE(id.ChkXmtMode());
        EXPECT_FALSE(id.ChkRcvMode());

        testsupport::OutputCapture out;
        // Unusual settings are made first, so the checks below show the not-available path leaves
        // the stream's flags and fill untouched.
        std::cout << std::oct << std::showbase << std::left << std::setfill('*');
        const std::ios_base::fmtflags before = std::cout.flags();
        id.DumpUserId();
        EXPECT_EQ(out.Text(), "USER ID is not available.\n");
        EXPECT_EQ(std::cout.flags(), before);
        EXPECT_EQ(std::cout.fill(), '*');
    }
}

TEST(UserId, NewLocationsCountOnlyAfterTheNextPacking)
{
    UserIdData id = ReadUserId({0, 1, 0, 3, 0, 0, 0, 3});
    // Changing a location alone does not move the kind: the checks read the packed userId, so the
    // change counts only after GetUserId.
    id.idNibbles[0] = 8;
    EXPECT_TRUE(id.ChkXmtMode());
    EXPECT_FALSE(id.ChkRcvMode());
    id.GetUserId();
    EXPECT_FALSE(id.ChkXmtMode());
    EXPECT_TRUE(id.ChkRcvMode());
}

TEST(UserIdText, SetsItsByteFormatAndLeavesItOnTheStream)
{
    const uint8_t bytes[4] = {0x03, 0xAB, 0x00, 0xF0};
    std::ostringstream out;
    // These settings are the opposite of the byte format. The "00AB" below shows the call leaves
    // hex, upper case, fill '0' and right alignment while dropping showbase and left, and width is
    // back to 0; 8064 then prints as 0X1F80.
    out << std::nouppercase << std::showbase << std::dec << std::left << std::setfill('*');
    PrintUserIdText(out, bytes);
    EXPECT_EQ(out.width(), 0);
    out << "|" << std::setw(4) << 171 << " " << std::showbase << 8064;
    EXPECT_EQ(out.str(), "03.AB.00.F0|00AB 0X1F80");
}

TEST(UserIdText, DumpLeavesUpperCaseHexOnStandardOutput)
{
    UserIdData id = ReadUserId({0, 1, 0, 3, 0, 0, 0, 3});
    testsupport::OutputCapture out;
    id.DumpUserId();
    // 8064 is 0x1F80; printing it with showbase after the dump shows upper-case hex is still set
    // on std::cout.
    std::cout << std::showbase << 8064 << std::endl;
    ASSERT_EQ(out.Lines().size(), 3u);
    EXPECT_EQ(out.Lines()[2], "0X1F80");
}
