#pragma once
// Storage behind a front end's file list: the ordered entries, an index of
// their exact paths for the duplicate test, the selection and the current
// entry. Every front end keeps its list in one of these.
#include "window/file_list_view.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace sorvane {

class FileListStore {
public:
    std::size_t Count() const { return entries_.size(); }
    const FileListEntry& Entry(std::size_t index) const { return entries_.at(index); }
    bool Contains(const std::u16string& path) const { return index_.count(path) != 0; }

    // Appends unless the path is listed already; returns whether it was added.
    bool Append(const FileListEntry& entry);

    void SetSelected(std::size_t index, bool selected) { selected_.at(index) = selected ? 1 : 0; }
    void ClearSelection();
    std::vector<std::size_t> Selected() const;

    // Removes the selected entries; the rest keep their order. The current
    // entry follows its entry, or becomes -1 when that entry went.
    void RemoveSelected();
    void RemoveAll();

    std::ptrdiff_t Current() const { return current_; }
    void SetCurrent(std::ptrdiff_t index);

private:
    std::vector<FileListEntry> entries_;
    std::vector<unsigned char> selected_;
    std::unordered_set<std::u16string> index_;
    std::ptrdiff_t current_ = -1;
};

// The file-list operations of a window over a FileListStore, for front ends
// that have no list widget of their own (the headless one, tests, benchmarks).
// `Roles` is the window interface being implemented; it must include FileListView.
template <class Roles>
class ListBacked : public Roles {
public:
    FileListStore list;

    std::size_t FileCount() const override { return list.Count(); }
    FileListEntry FileEntry(std::size_t index) const override { return list.Entry(index); }
    bool FileListContains(const std::u16string& path) const override { return list.Contains(path); }
    void AppendFile(const FileListEntry& entry) override { list.Append(entry); }
    std::vector<std::size_t> SelectedFiles() const override { return list.Selected(); }
    void RemoveSelectedFiles() override { list.RemoveSelected(); }
    void RemoveAllFiles() override { list.RemoveAll(); }
    std::ptrdiff_t CurrentFile() const override { return list.Current(); }
    void SetCurrentFile(std::ptrdiff_t index) override { list.SetCurrent(index); }
};

}  // namespace sorvane
