/*
 * Fills an AppIdentity from the executable's version block and fixed file version, then joins
 * company and product names into the title.
 */
#include "identity/identity.h"

#include "identity/version_info.h"

namespace sorvane {
void ReadAppIdentity(const std::u16string& exePath, AppIdentity& identity)
{
    const ExecutableVersionData data = ReadExecutableVersion(exePath);
    identity.CompanyName = data.CompanyName;
    identity.ProductName = data.ProductName;
    identity.Version = ShortVersionText(ReadFixedFileVersion(exePath));
    identity.Title = identity.CompanyName + u" - " + identity.ProductName;
}

}  // namespace sorvane
