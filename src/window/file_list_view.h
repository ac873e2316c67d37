#pragma once
// The file list as the logic sees it: an ordered list of paths, each with the
// colour it was given when added, a selection and a current entry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// RGB colour of an entry's text, decided once when the entry is added.
enum class EntryColor : std::uint32_t { Black = 0x000000, Red = 0xFF0000 };

struct FileListEntry {
    std::u16string path;  // exactly as it was added: never trimmed or normalised
    EntryColor textColor = EntryColor::Black;

    bool operator==(const FileListEntry&) const = default;
};

class FileListView {
public:
    virtual ~FileListView() = default;

    // Indexes count from 0; the current entry is -1 when there is none.
    virtual std::size_t FileCount() const = 0;
    virtual FileListEntry FileEntry(std::size_t index) const = 0;
    virtual bool FileListContains(const std::u16string& path) const = 0;  // exact, case-sensitive
    virtual void AppendFile(FileListEntry entry) = 0;
    virtual std::vector<std::size_t> SelectedFiles() const = 0;  // ascending
    virtual void RemoveSelectedFiles() = 0;
    virtual void RemoveAllFiles() = 0;
    virtual std::ptrdiff_t CurrentFile() const = 0;
    virtual void SetCurrentFile(std::ptrdiff_t index) = 0;
    // Whether entries are shown in their colours (a path that names no file
    // in red). A list nobody sees need not look every path up.
    virtual bool ShowsEntryColours() const { return true; }
};

// The current entry's path, or nothing when no entry is current.
inline std::optional<std::u16string> CurrentPath(const FileListView& list)
{
    const std::ptrdiff_t index = list.CurrentFile();
    if (index < 0 || static_cast<std::size_t>(index) >= list.FileCount())
        return std::nullopt;
    return list.FileEntry(static_cast<std::size_t>(index)).path;
}

}  // namespace sorvane
