#include "online/machine.h"

#include "text/text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <locale.h>
#include <sys/utsname.h>

namespace sorvane {
namespace {

std::optional<std::string> RealEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Read while static objects are built, before main or any library it calls
// can touch the environment: the locale that counts is the one the user
// started the program with.
const std::string g_startupLocale = LocaleFromEnvironment(RealEnv);

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The value of one os-release assignment, which follows shell quoting:
// double quotes with backslash escapes, single quotes verbatim.
std::string UnquoteShellValue(std::string_view raw)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                out.push_back(c);
        } else if (c == '\\' && i + 1 < raw.size()) {
            out.push_back(raw[++i]);
        } else if (quote == '"' && c == '"') {
            quote = 0;
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// PRETTY_NAME of the first os-release file that exists; /etc overrides /usr/lib.
std::string PrettyName(const std::string& root)
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(root + path);
        if (!in)
            continue;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            constexpr std::string_view key = "PRETTY_NAME=";
            if (line.compare(0, key.size(), key) == 0)
                return UnquoteShellValue(std::string_view(line).substr(key.size()));
        }
        return {};
    }
    return {};
}

// The first three numbers of a kernel release such as "6.8.0-45-generic".
void KernelNumbers(std::string_view release, unsigned (&numbers)[3])
{
    std::size_t at = 0;
    // A release that stops early ("4.19", "unknown") leaves the rest 0.
    for (unsigned& n : numbers)
        n = 0;
    for (unsigned& n : numbers) {
        if (at >= release.size() || !IsAsciiDigit(release[at]))
            return;
        for (; at < release.size() && IsAsciiDigit(release[at]); ++at)
            n = n * 10 + static_cast<unsigned>(release[at] - '0');
        if (at >= release.size() || release[at] != '.')
            return;
        ++at;
    }
}

bool Is64BitMachine(std::string_view machine)
{
    // x86_64, aarch64, ppc64(le), mips64, riscv64, sparc64, loongarch64, ia64;
    // the two 64-bit architectures whose names lack the digits are listed.
    return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

}  // namespace

KernelInfo CurrentKernel()
{
    struct utsname names {};
    if (::uname(&names) != 0)
        return {};
    return {names.sysname, names.release, names.machine};
}

std::u16string OSDescriptionUnder(const std::string& root, const KernelInfo& kernel)
{
    std::string name = PrettyName(root);
    if (name.empty())
        name = kernel.sysname;
    unsigned numbers[3] = {};
    KernelNumbers(kernel.release, numbers);
    const std::string text = name + " (Version " + std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) +
                             ", Build " + std::to_string(numbers[2]) + ", " +
                             (Is64BitMachine(kernel.machine) ? "64-bit Edition" : "32-bit Edition") + ")";
    return FromUtf8(text);
}

std::u16string GetOSDescription() { return OSDescriptionUnder("", CurrentKernel()); }

std::string LocaleFromEnvironment(const EnvLookup& env)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = env(name);
        if (value && !value->empty())
            return *value;
    }
    return {};
}

std::u16string LocaleNameFrom(const std::string& posixName, const LocaleCheck& isInstalled)
{
    static const std::u16string kUnknown = u"xx";
    // language[_territory][.codeset][@modifier]
    const std::size_t languageEnd = posixName.find_first_of("_.@");
    const std::string language = posixName.substr(0, languageEnd);
    std::string territory;
    if (languageEnd != std::string::npos && posixName[languageEnd] == '_') {
        const std::size_t territoryEnd = posixName.find_first_of(".@", languageEnd + 1);
        territory = posixName.substr(languageEnd + 1, territoryEnd - languageEnd - 1);
    }

    // "C" and "POSIX" (with any codeset) fail here too: one letter, or five.
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), IsAsciiLetter))
        return kUnknown;
    const bool letters = territory.size() == 2 && std::all_of(territory.begin(), territory.end(), IsAsciiLetter);
    const bool digits = territory.size() == 3 && std::all_of(territory.begin(), territory.end(), IsAsciiDigit);
    if (languageEnd != std::string::npos && posixName[languageEnd] == '_' && !letters && !digits)
        return kUnknown;
    if (!isInstalled(posixName))
        return kUnknown;

    std::string name;
    for (const char c : language)
        name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    if (!territory.empty()) {
        name.push_back('-');
        for (const char c : territory)
            name.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    }
    return Ascii16(name);
}

bool IsLocaleInstalled(const std::string& name)
{
    if (name.empty())
        return false;  // newlocale would take "" as "ask the environment"
    const locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!loc)
        return false;
    ::freelocale(loc);
    return true;
}

std::u16string GetUserLocaleName() { return LocaleNameFrom(g_startupLocale, IsLocaleInstalled); }

}  // namespace sorvane
