#ifndef OLMTOOL_TOOL_MODULEKIND_H
#define OLMTOOL_TOOL_MODULEKIND_H

// The module's kind as each use of the record needs it, asked afresh at every
// call: a firmware load may change the user ID.

// The module's user ID marks it TX: the lock marker and the mode line follow
// this. The load's TX/RX check reads the user ID itself, not through this.
bool TxModule();

// The feature bytes' TX-only switches count unless the module is known to be
// RX, so a module whose user ID is erased or unread keeps them as they are.
bool TxOnlyFeaturesApply();

// Packs the user ID, then decodes the record's feature flags (the TX-only ones
// as TxOnlyFeaturesApply says), serial and label number, each only when valid:
// after the first read-back, after a load's restore read and before the "-v"
// printout. The verify's read-backs are not decoded.
void DecodeModuleData();

#endif
