#pragma once

namespace sorvane {

// Holds a lock named after the company and the product ("ZANDREL_Sorvane")
// in the per-user runtime folder for the life of the process. Nothing tests
// it; a second instance runs normally.
void HoldInstanceLock();

}  // namespace sorvane
