#include "settings/settings_store.h"

#include "text/error.h"
#include "files/fileio.h"
#include "files/rewrite.h"
#include "files/folders.h"
#include "text/text.h"

#include <glib.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

constexpr char kSection[] = "Settings";

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

// The file's bytes; empty when it does not exist (another program may have
// removed it since the store was opened).
std::string ReadStoreBytes(const std::u16string& path)
{
    try {
        return ReadFileBytes(path);
    } catch (const Error& e) {
        if (e.code() == ENOENT)
            return {};
        throw;
    }
}

// A file that does not parse is taken as empty: its values read as missing.
KeyFile Parse(const std::string& bytes)
{
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
        file.reset(g_key_file_new());
    }
    return file;
}

}  // namespace

SettingsStore::SettingsStore(std::u16string path, WriteSetup files) : path_(std::move(path)), files_(std::move(files))
{
    const std::string native = ToNativePath(path_);
    if (const size_t slash = native.rfind('/'); slash != std::string::npos && slash > 0)
        CreateFolderPath(FromNativePath(native.substr(0, slash)), 0700);
    // O_EXCL is not used: another program may create it at the same moment,
    // and either file is the same empty store.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        ThrowSystemError(errno);
    ::close(fd);
}

std::u16string SettingsStore::DefaultPath(const std::u16string& company, const std::u16string& product)
{
    std::u16string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        base = FromNativePath(config);
    } else {
        const char* home = std::getenv("HOME");
        base = FromNativePath(home ? home : "") + u"/.config";
    }
    return base + u"/" + company + u"/" + product + u".ini";
}

std::optional<std::u16string> SettingsStore::ReadText(std::u16string_view name) const
{
    const KeyFile file = Parse(ReadStoreBytes(path_));
    const std::string key = ToUtf8(name);
    std::unique_ptr<char, GFreeDeleter> value(g_key_file_get_value(file.get(), kSection, key.c_str(), nullptr));
    if (!value)
        return std::nullopt;
    return FromUtf8(value.get());
}

int SettingsStore::ReadInteger(std::u16string_view name, int fallback) const
{
    const std::optional<std::u16string> text = ReadText(name);
    if (!text)
        return fallback;
    return ParseWholeNumber(*text).value_or(fallback);
}

void SettingsStore::WriteText(std::u16string_view name, std::u16string_view value)
{
    // The store itself cannot carry the lock: it is replaced by a rename on every write.
    const LockFileHold lock(path_ + u".lock");
    const KeyFile file = Parse(ReadStoreBytes(path_));
    const std::string key = ToUtf8(name);
    // Values come from the network too; a line break would start a new line
    // of the file and is the one thing a value cannot hold.
    std::string text = ToUtf8(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    g_key_file_set_value(file.get(), kSection, key.c_str(), text.c_str());
    gsize length = 0;
    std::unique_ptr<char, GFreeDeleter> data(g_key_file_to_data(file.get(), &length, nullptr));
    WriteFileReplacing(path_, std::string_view(data.get(), length), files_);
}

void SettingsStore::WriteInteger(std::u16string_view name, int value)
{
    WriteText(name, Ascii16(std::to_string(value)));
}

std::optional<int> ParseWholeNumber(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last || (*first == '-' && first + 1 == last))
        return std::nullopt;
    int value = 0;
    const auto [end, err] = std::from_chars(first, last, value);
    if (err != std::errc() || end != last)
        return std::nullopt;
    return value;
}

}  // namespace sorvane
