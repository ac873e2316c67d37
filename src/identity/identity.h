#pragma once
// The program's identity values, taken at start-up from the running
// executable's version block.
#include <string>

namespace sorvane {

struct AppIdentity {
    std::u16string CompanyName;
    std::u16string ProductName;
    std::u16string Version;  // "%d.%d" of the fixed file version
    std::u16string Title;    // CompanyName + " - " + ProductName
};

// Fills `identity` from the executable at `exePath`: the version block's
// company and product names, then the short version, then the title. A
// failure of ReadExecutableVersion propagates and leaves every value untouched.
void ReadAppIdentity(const std::u16string& exePath, AppIdentity& identity);

}  // namespace sorvane
