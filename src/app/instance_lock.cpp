#include "app/instance_lock.h"

#include "platform/folders.h"
#include "platform/text.h"

namespace sorvane {

void HoldInstanceLock()
{
    // Without a runtime folder, the per-user data folder: the program's own
    // folder may be one that others share.
    const std::u16string base = UserDataBase();
    HoldRuntimeLock(Ascii16(SORVANE_COMPANY_NAME "_" SORVANE_PRODUCT_NAME),
                    base.empty() ? std::u16string() : base + u"/" SORVANE_COMPANY_NAME "/" SORVANE_PRODUCT_NAME);
}

}  // namespace sorvane
