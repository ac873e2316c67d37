#pragma once
// The values a file search works with: what the window hands the worker when
// a search starts, and what the worker hands back per file found.
#include <string>

namespace sorvane {

struct SearchOptions {
    std::u16string filterText;  // as typed, not trimmed; empty takes every file
    bool includeSubfolders = true;
    bool calculateSize = false;
    bool showIcons = false;
};

// The window's two stock pictures; rows without an icon of their own show the document.
inline constexpr int kFolderPicture = 0;
inline constexpr int kDocumentPicture = 1;

struct SearchResultRow {
    std::u16string caption;   // the folder, one "/" and the file's name
    std::u16string typeText;  // always "File": folders never produce rows
    std::u16string sizeText;  // GetFileSizeText, or "-" without sizes
    int picture = kDocumentPicture;

    bool operator==(const SearchResultRow&) const = default;
};

// A file's own icon, asked for by the worker and looked up by the window on
// its own thread (icon themes are not the worker's business).
struct SearchPicture {
    std::u16string filePath;

    bool operator==(const SearchPicture&) const = default;
};

}  // namespace sorvane
