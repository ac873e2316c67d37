#pragma once
// The machine values sent to the maker's web service besides its identifier:
// a one-line description of the operating system and the user's locale name.
// They are recomputed on every call and share nothing mutable, so the update
// check's worker may call them at any time.
//
// Each has a variant that reads from a given root folder or environment, so
// tests can fake the machine; the plain functions read the real one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// What uname reports about the running kernel.
struct KernelInfo {
    std::string sysname;  // "Linux"
    std::string release;  // "6.8.0-45-generic"
    std::string machine;  // "x86_64"
};
KernelInfo CurrentKernel();

// "<name> (Version <major>.<minor>, Build <patch>, <32|64>-bit Edition)", the
// name being PRETTY_NAME of os-release, else the kernel's sysname. Never fails.
std::u16string GetOSDescription();
std::u16string OSDescriptionUnder(const std::string& root, const KernelInfo& kernel);

// The user's locale as the program found it at start-up, in language-region
// form ("en-US"), or "xx" when it is C/POSIX, unset, malformed or not
// installed. Never fails.
std::u16string GetUserLocaleName();

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// Whether the system can load a locale of this name.
using LocaleCheck = std::function<bool(const std::string& name)>;

// The locale name the environment selects for messages (LC_ALL, else
// LC_MESSAGES, else LANG; empty values count as unset); "" when none is set.
std::string LocaleFromEnvironment(const EnvLookup& env);
// A POSIX locale name ("de_DE.UTF-8@euro") in language-region form, or "xx".
std::u16string LocaleNameFrom(const std::string& posixName, const LocaleCheck& isInstalled);
// Whether newlocale() accepts the name.
bool IsLocaleInstalled(const std::string& name);

}  // namespace sorvane
