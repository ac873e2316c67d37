#pragma once
// The machine identifier the update check sends. Not the machine id itself:
// the system's documentation asks that it never leave the machine, and offers
// an application-specific identifier derived from it instead, which is as
// stable per machine but cannot be linked to what other programs send.
#include <string>

namespace sorvane {

// The identifier derived from the machine id for this application, as 32
// lower-case hexadecimal digits in the 8-4-4-4-12 form of a GUID. Empty when
// the machine has no id; throws Error when it has one that cannot be read.
std::u16string ServiceMachineIdentifier();

}  // namespace sorvane
