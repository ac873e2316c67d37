#pragma once
// The program's identity values, taken once at start-up from the running
// executable's version block and read-only afterwards. Workers read them
// without locks; that is safe only because they are complete before any
// worker starts.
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
// failure of GetEXEVersionData propagates and leaves every value untouched.
void ReadAppIdentity(const std::u16string& exePath, AppIdentity& identity);

// Sets the program-wide identity with ReadAppIdentity. Only the first call
// does anything, failed or not: the values must not change once another
// part of the program may have read them.
void InitIdentity(const std::u16string& exePath);

const std::u16string& AppCompanyName();
const std::u16string& AppProductName();
const std::u16string& AppTitle();
const std::u16string& AppVersion();

}  // namespace sorvane
