#pragma once
// Storage behind a front end's file list: the ordered entries, an index of
// their exact paths for the duplicate test, the selection and the current
// entry. Every front end keeps its list in one of these.
#include "window/file_list_view.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvane {

class FileListStore {
public:
    FileListStore() = default;
    // The index refers to the entries of its own store: a move builds it again.
    FileListStore(FileListStore&& other);
    FileListStore& operator=(FileListStore&& other);

    std::size_t Count() const { return entries_.size(); }
    const FileListEntry& Entry(std::size_t index) const { return entries_.at(index); }
    bool Contains(std::u16string_view path) const { return index_.find(path) != index_.end(); }

    // Appends unless the path is listed already; returns whether it was added.
    bool Append(FileListEntry entry);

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
    // The index holds positions in entries_ and hashes and compares their
    // paths, so each path is stored once.
    struct PathOf {
        const std::vector<FileListEntry>* entries;
        using is_transparent = void;
        std::u16string_view operator()(std::size_t index) const { return (*entries)[index].path; }
        std::u16string_view operator()(std::u16string_view path) const { return path; }
    };
    struct PathHash : PathOf {
        template <class Key>
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::u16string_view>{}(PathOf::operator()(key));
        }
    };
    struct PathEqual : PathOf {
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return PathOf::operator()(a) == PathOf::operator()(b);
        }
    };
    void Reindex();

    std::vector<FileListEntry> entries_;
    std::vector<unsigned char> selected_;
    std::unordered_set<std::size_t, PathHash, PathEqual> index_{0, PathHash{{&entries_}}, PathEqual{{&entries_}}};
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
    void AppendFile(FileListEntry entry) override { list.Append(std::move(entry)); }
    std::vector<std::size_t> SelectedFiles() const override { return list.Selected(); }
    void RemoveSelectedFiles() override { list.RemoveSelected(); }
    void RemoveAllFiles() override { list.RemoveAll(); }
    std::ptrdiff_t CurrentFile() const override { return list.Current(); }
    void SetCurrentFile(std::ptrdiff_t index) override { list.SetCurrent(index); }
};

}  // namespace sorvane
