#pragma once
// The folder walk behind a folder add.
#include <string>
#include <vector>

namespace sorvane {

// Appends to `collectedFiles` the path of every entry of the folder `dirName`
// that is not a folder (hidden files, links, pipes and devices included), in
// the order the file system lists them. With `withSubfolders` each
// subfolder is walked where its entry is met, so its files come before the
// parent's later entries. Paths are `dirName` + "/" + name, with no second
// "/" when `dirName` ends with one; `dirName` is kept exactly as given.
//
// Folders reached through symbolic links are walked too, but no folder twice
// (recognised by device and inode), so link loops end. A folder that cannot
// be opened or read contributes nothing, silently. The folder opened is
// `dirName` + "/", so an empty `dirName` names the root folder.
void AddAllFilesInDir(const std::u16string& dirName, bool withSubfolders,
                      std::vector<std::u16string>& collectedFiles);

}  // namespace sorvane
