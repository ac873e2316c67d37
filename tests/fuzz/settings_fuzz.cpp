// The settings file as anyone may have left it: reading any content never
// fails otherwise than as documented (a file that does not parse reads as
// empty), a value written reads back as written (in the file's form: a line
// break becomes a space, and blanks leading a value are the syntax's, not the
// value's), and a value already there stays as it was beside it. Each input
// is a file of its own in a private folder.
#include "fuzz_target.h"
#include "settings/settings_store.h"
#include "text/error.h"
#include "text/text.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace sorvane;

namespace {

// A private folder for the inputs' files, removed with them at exit (its
// name is a plain array: nothing of it is destroyed before the removal).
const char* Folder()
{
    static char name[] = "/tmp/sorvane-fuzz-settings-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(name))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(name); });
        return true;
    }();
    (void)made;
    return name;
}

// A text the file can hold: valid UTF-16 (every surrogate paired) without NULs.
bool Storable(const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == 0)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first half is the file; the second a value, two bytes a unit.
    const std::size_t half = size / 2;
    const std::string path = std::string(Folder()) + "/Sorvane.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(half));
    }
    const std::u16string value = UnitsOf(data + half, size - half);

    SettingsStore store(FromUtf8(path));
    const std::optional<std::u16string> before = store.ReadText(u"KeepLineBreaks");
    (void)store.ReadInteger(u"RunCount", 0);
    if (!Storable(value))
        return 0;
    try {
        store.WriteText(u"Fuzzed", value);
    } catch (const Error&) {
        return 0;
    }
    std::u16string expected = value;
    for (char16_t& unit : expected)
        unit = unit == u'\r' || unit == u'\n' ? u' ' : unit;
    expected.erase(0, expected.find_first_not_of(u" \t\f\v"));
    const std::optional<std::u16string> back = store.ReadText(u"Fuzzed");
    FUZZ_CHECK(back.has_value());
    std::u16string got = *back;
    got.erase(0, got.find_first_not_of(u" \t\f\v"));
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(store.ReadText(u"KeepLineBreaks") == before);
    return 0;
}
