#include "app/instance_lock.h"

#include "files/folders.h"
#include "text/text.h"

namespace sorvane {

void HoldInstanceLock()
{
    // Without a runtime folder, the per-user data folder: the program's own
    // folder may be one that others share.
    std::vector<std::u16string> folders;
    for (const std::u16string& base : PerUserDataBases())
        folders.push_back(base + u"/" SORVANE_COMPANY_NAME "/" SORVANE_PRODUCT_NAME);
    HoldRuntimeLock(Ascii16(SORVANE_COMPANY_NAME "_" SORVANE_PRODUCT_NAME), folders);
}

}  // namespace sorvane
