#ifndef OLMTOOL_MODULE_USERIDDATA_H
#define OLMTOOL_MODULE_USERIDDATA_H

#include <cstdint>
#include <ostream>

// The module's user ID: eight locations of one hexadecimal digit each, packed into four bytes.
class UserIdData {
public:
    uint8_t idNibbles[8];
    bool userIdValid;
    // The last packing of idNibbles: GetUserId alone writes it.
    uint8_t userId[4];

    // Not valid, userId zero, and locations that pack to 01.03.00.03: a TX
    // user ID once it is marked valid and packed.
    UserIdData();

    // Packs the locations into userId, two to a byte, the first of each pair as
    // the high digit (its bits above the digit fall off), the second added as it
    // is, unmasked. Does nothing while userIdValid is false, so a caller that
    // marks the user ID valid packs it afterwards.
    void GetUserId();
    // Whether the user ID is valid and the high digit of userId[0] is 0 (TX) or
    // 8 (RX); any other digit, or a user ID not valid, gives false in both. Both
    // read the last packing, not the locations: the tool's first read-back marks
    // the user ID valid after its GetUserId, so userId still holds the packing
    // before it (zero in a new object) and an RX module answers ChkXmtMode() true
    // until the next GetUserId (the tool's DecodeModuleData).
    bool ChkXmtMode();
    bool ChkRcvMode();
    // "USER ID is not available." when not valid; else "TX Module detected.",
    // "RX Module detected." or "Unknown Module detected." as ChkXmtMode and
    // ChkRcvMode say, then "User ID is:" with the last packing as PrintUserIdText
    // prints it, which leaves std::cout in PrintUserIdText's byte formatting.
    void DumpUserId();
};

// Prints the four user-ID bytes as two upper-case hexadecimal digits each, joined by ".";
// the stream keeps the byte formatting afterwards.
void PrintUserIdText(std::ostream& out, const uint8_t userId[4]);

#endif
