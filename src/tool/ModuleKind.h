#ifndef OLMTOOL_TOOL_MODULEKIND_H
#define OLMTOOL_TOOL_MODULEKIND_H

// The module's kind as each use of the record needs it, asked afresh at every
// call: a firmware load may change the user ID.

// The module's user ID marks it TX: the lock marker, the mode line and the
// TX/RX check follow this.
bool TxModule();

// The feature bytes' TX-only switches count unless the module is known to be
// RX, so a module whose user ID is erased or unread keeps them as they are.
bool TxOnlyFeaturesApply();

// Packs the user ID, then decodes the record for the module's kind: after the
// first read-back and after every later one.
void DecodeModuleData();

#endif
