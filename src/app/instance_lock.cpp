#include "app/instance_lock.h"

#include "platform/folders.h"
#include "platform/text.h"

namespace sorvane {

void HoldInstanceLock()
{
    HoldRuntimeLock(Ascii16(SORVANE_COMPANY_NAME "_" SORVANE_PRODUCT_NAME));
}

}  // namespace sorvane
