#include "engine/activity_log.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cerrno>
#include <clocale>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <locale.h>

namespace sorvane {
namespace {

// strftime under the user's LC_TIME without touching the process-wide locale
// (other threads may be formatting too).
std::string FormatUserTime(const char* format, const std::tm& tm)
{
    static const locale_t userLocale = [] {
        locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return loc ? loc : ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    char buffer[128];
    const size_t n = ::strftime_l(buffer, sizeof buffer, format, &tm, userLocale);
    return std::string(buffer, n);
}

}  // namespace

std::u16string LogTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return FromUtf8(FormatUserTime("%x", local) + " " + FormatUserTime("%X", local));
}

void LogWriteLine(const std::u16string& fileName, std::u16string_view logLine)
{
    const std::string native = ToNativePath(fileName);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowSystemError(errno);
    auto fail = [fd](int err) {
        ::close(fd);
        ThrowSystemError(err);
    };
    // Without sharing: another writer holding the log makes this write fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(errno == EWOULDBLOCK ? EBUSY : errno);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        fail(errno);
    std::string bytes;
    if (end == 0)
        bytes = "\xEF\xBB\xBF";
    bytes += ToUtf8(logLine);
    bytes += "\r\n";
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0)
        ThrowSystemError(errno);
}

std::u16string FlattenLogLine(std::u16string_view text)
{
    std::u16string flat(text);
    for (char16_t& c : flat) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return TrimControlAndBlank(flat);
}

}  // namespace sorvane
