#pragma once
// The per-user settings store: an INI file, section [Settings], one
// Name=value line per value, UTF-8, every value as text.
//
// Every read looks at the file as it is now and every write is a
// read-modify-write of the whole file under an exclusive lock on a lock file
// beside it, finished by renaming a complete temporary file over it. So two
// running programs never lose each other's values, and a reader sees either
// the old file or the new one. A file that does not parse reads as if it held
// nothing, so a damaged file gives the defaults instead of failing.
#include "files/rewrite.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

class SettingsStore {
public:
    // Opens the store at `path`, creating its folder and an empty file when
    // they do not exist. Throws Error when neither can be done.
    // Writes go as `files` says (by default: no recovery copy, no hook).
    explicit SettingsStore(std::u16string path, WriteSetup files = {});

    // $XDG_CONFIG_HOME (else ~/.config) / company / product + ".ini".
    static std::u16string DefaultPath(const std::u16string& company, const std::u16string& product);

    const std::u16string& Path() const { return path_; }

    // The value's text, nullopt when it is missing. Throws Error when the file
    // exists but cannot be read.
    std::optional<std::u16string> ReadText(std::u16string_view name) const;
    // The value as a whole number in the int range; `fallback` when it is
    // missing or is anything else. Throws Error like ReadText.
    int ReadInteger(std::u16string_view name, int fallback) const;

    // Throw Error when the file cannot be written; the file is then unchanged.
    void WriteText(std::u16string_view name, std::u16string_view value);
    void WriteInteger(std::u16string_view name, int value);

private:
    std::u16string path_;
    WriteSetup files_;
};

// Whether the text is a whole number in the int range: an optional sign and
// decimal digits, nothing else.
std::optional<int> ParseWholeNumber(std::u16string_view text);

}  // namespace sorvane
