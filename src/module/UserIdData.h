#ifndef OLMTOOL_MODULE_USERIDDATA_H
#define OLMTOOL_MODULE_USERIDDATA_H

#include <cstdint>
#include <ostream>

// The module's user ID: eight locations of one hexadecimal digit each, packed into four bytes.
class UserIdData {
public:
    uint8_t idNibbles[8];
    bool userIdValid;
    uint8_t userId[4];

    UserIdData();

    void GetUserId();
    bool ChkXmtMode();
    bool ChkRcvMode();
    void DumpUserId();
};

// Prints the four user-ID bytes as two upper-case hexadecimal digits each, joined by ".";
// the stream keeps the byte formatting afterwards.
void PrintUserIdText(std::ostream& out, const uint8_t userId[4]);

#endif
