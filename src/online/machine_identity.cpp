#include "online/machine_identity.h"

#include "platform/error.h"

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
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(kHex[id.bytes[i] >> 4]);
        text.push_back(kHex[id.bytes[i] & 15]);
    }
    return text;
}

}  // namespace sorvane
