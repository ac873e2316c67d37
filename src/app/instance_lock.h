#pragma once

namespace sorvane {

// Holds a lock on $XDG_RUNTIME_DIR/ZANDREL_Sorvane (or the temporary folder)
// for the life of the process. Nothing tests it; a second instance runs normally.
void HoldInstanceLock();

}  // namespace sorvane
