/*
 * Holds the list's entries in order, one selection flag per entry, a hash set of entry positions
 * that hashes and compares by each entry's path, and the current position. Because the set stores
 * positions, every change that moves or drops entries either rebuilds it with Reindex or clears
 * it.
 */
#include "filelist/file_list_store.h"

#include <algorithm>

namespace sorvane {

FileListStore::FileListStore(FileListStore&& other)
    : entries_(std::move(other.entries_)), selected_(std::move(other.selected_)), current_(other.current_)
{
    Reindex();
    other.RemoveAll();
}

FileListStore& FileListStore::operator=(FileListStore&& other)
{
    if (this != &other) {
        entries_ = std::move(other.entries_);
        selected_ = std::move(other.selected_);
        current_ = other.current_;
        Reindex();
        other.RemoveAll();
    }
    return *this;
}

bool FileListStore::Append(FileListEntry entry)
{
    entries_.push_back(std::move(entry));
    // The new entry is pushed first because the set reads a path through its position; a duplicate
    // path makes the insert fail, and the entry is taken back out.
    if (!index_.insert(entries_.size() - 1).second) {
        entries_.pop_back();
        return false;
    }
    selected_.push_back(0);
    return true;
}

void FileListStore::Reindex()
{
    index_.clear();
    for (std::size_t i = 0; i != entries_.size(); ++i)
        index_.insert(i);
}

void FileListStore::ClearSelection()
{
    std::fill(selected_.begin(), selected_.end(), 0);
}

std::vector<std::size_t> FileListStore::Selected() const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i])
            out.push_back(i);
    }
    return out;
}

void FileListStore::RemoveSelected()
{
    std::size_t kept = 0;
    std::ptrdiff_t newCurrent = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (selected_[i])
            continue;
        // Selecting entries 1 and 3 of four, with current 2, keeps entries 0 and 2 in slots 0 and
        // 1, so current becomes 1.
        if (static_cast<std::ptrdiff_t>(i) == current_)
            newCurrent = static_cast<std::ptrdiff_t>(kept);
        if (kept != i)
            entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
    selected_.assign(kept, 0);
    current_ = newCurrent;
    Reindex();  // the entries kept moved up
}

void FileListStore::RemoveAll()
{
    entries_.clear();
    selected_.clear();
    index_.clear();
    current_ = -1;
}

void FileListStore::SetCurrent(std::ptrdiff_t index)
{
    current_ = (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) ? index : -1;
}

}  // namespace sorvane
