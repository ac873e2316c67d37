#include "identity/machine_identity.h"

#include "text/error.h"
#include "text/text.h"

#include <systemd/sd-id128.h>

#include <cerrno>

namespace sorvane {
namespace {

// Our own application id: fixed for good, or every machine would appear new.
constexpr sd_id128_t kApplicationId =
    SD_ID128_MAKE(06, 58, ab, 84, eb, 41, 40, d5, ab, ff, 0c, 56, 96, ad, c5, 97);

}  // namespace

std::u16string ServiceMachineIdentifier()
{
    sd_id128_t id;
    const int result = sd_id128_get_machine_app_specific(kApplicationId, &id);
    if (result == -ENOENT || result == -ENOMEDIUM || result == -ENOPKG)
        return {};  // no machine id, or one not yet set up
    if (result < 0)
        ThrowSystemError(-result);
    char text[SD_ID128_UUID_STRING_MAX];
    return Ascii16(sd_id128_to_uuid_string(id, text));
}

}  // namespace sorvane
