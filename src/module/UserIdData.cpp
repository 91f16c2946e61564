/*
 * Packs the user-ID locations into bytes, tells TX from RX by the first byte's high digit, and
 * prints the result. Each reader checks userIdValid first.
 */
#include "UserIdData.h"
#include "HexByte.h"

#include <iostream>

namespace {

// Masking keeps only the high digit of userId[0]; for example, 0x8A & 0xF0 gives 0x80, which is
// RX.
const uint8_t KindMask = 0xF0;
const uint8_t KindTx = 0x00;
const uint8_t KindRx = 0x80;

}  // namespace

UserIdData::UserIdData() : idNibbles{0, 1, 0, 3, 0, 0, 0, 3}, userIdValid(false), userId{0, 0, 0, 0} {}

void UserIdData::GetUserId()
{
    if (!userIdValid)
        return;
    // Unmasked on purpose: the high bits of the first location fall off in the shift.
    for (int k = 0; k < 4; k++)
        userId[k] = static_cast<uint8_t>(idNibbles[2 * k] * 16 + idNibbles[2 * k + 1]);
}

bool UserIdData::ChkXmtMode()
{
    return userIdValid && (userId[0] & KindMask) == KindTx;
}

bool UserIdData::ChkRcvMode()
{
    return userIdValid && (userId[0] & KindMask) == KindRx;
}

void UserIdData::DumpUserId()
{
    if (!userIdValid) {
        std::cout << "USER ID is not available." << std::endl;
        return;
    }
    // With neither kind matched, for example when the high digit is 4, the module counts as
    // unknown.
    if (ChkXmtMode())
        std::cout << "TX Module detected." << std::endl;
    else if (ChkRcvMode())
        std::cout << "RX Module detected." << std::endl;
    else
        std::cout << "Unknown Module detected." << std::endl;
    std::cout << "User ID is:      ";
    PrintUserIdText(std::cout, userId);
    std::cout << std::endl;
}

void PrintUserIdText(std::ostream& out, const uint8_t userId[4])
{
    for (int k = 0; k < 4; k++) {
        if (k > 0)
            out << ".";
        PrintHexByte(out, userId[k]);
    }
}
