#pragma once
// What is program-wide: made once by each program's main and handed to what
// needs it, instead of living in globals. Tests make their own.
#include "identity/identity.h"
#include "files/rewrite.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane {

struct ProgramContext {
    // The product's names and version, read from the executable at start-up
    // and read-only afterwards (workers read them without locks).
    AppIdentity identity;
    // How files are written back: the recovery folder (set at start-up, in
    // the data folder) and, in tests, a hook at each moment of a write.
    WriteSetup files;
    // The longest text one replacement may make, below the engine's own
    // limit; tests lower it.
    std::size_t maxResultUnits = SIZE_MAX;
    // The PEM file whose certificate authorities the update check and the
    // feedback post trust; "" for the system's. Tests name their service's.
    std::string certificateAuthorities;
    // The folder chosen last in any search window, without a trailing "/"
    // (the root folder stays "/"); empty until one is chosen. It outlives the
    // windows, so a window opened later starts its picker there. Touched only
    // on the windows' thread: a search's worker gets its own copy.
    std::u16string searchFolder;
};

}  // namespace sorvane
