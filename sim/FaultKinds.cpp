/*
 * Finds a row of FaultKindTable by a linear scan, either by its kind or by its folder name, giving
 * null when no row matches.
 */
#include "FaultKinds.h"

namespace sim {

const FaultKindRow* FaultKindRowOf(FaultKind kind)
{
    for (const FaultKindRow& row : FaultKindTable)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const FaultKindRow* FaultKindRowNamed(const std::string& name)
{
    for (const FaultKindRow& row : FaultKindTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

}  // namespace sim
