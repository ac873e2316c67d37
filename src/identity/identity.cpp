#include "identity/identity.h"

#include "identity/version_info.h"

namespace sorvane {
namespace {

AppIdentity g_identity;
bool g_initialised = false;

}  // namespace

void ReadAppIdentity(const std::u16string& exePath, AppIdentity& identity)
{
    const ExecutableVersionData data = GetEXEVersionData(exePath);
    identity.CompanyName = data.CompanyName;
    identity.ProductName = data.ProductName;
    identity.Version = ShortVersionText(ReadFixedFileVersion(exePath));
    identity.Title = identity.CompanyName + u" - " + identity.ProductName;
}

void InitIdentity(const std::u16string& exePath)
{
    if (g_initialised)
        return;
    g_initialised = true;
    ReadAppIdentity(exePath, g_identity);
}

const std::u16string& AppCompanyName() { return g_identity.CompanyName; }
const std::u16string& AppProductName() { return g_identity.ProductName; }
const std::u16string& AppTitle() { return g_identity.Title; }
const std::u16string& AppVersion() { return g_identity.Version; }

}  // namespace sorvane
