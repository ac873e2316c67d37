#include "text/error.h"

#include <cstring>

namespace sorvane {

std::string SystemMessage(int err)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(err);
}

void ThrowSystemError(int err)
{
    throw Error(SystemMessage(err), err);
}

}  // namespace sorvane
