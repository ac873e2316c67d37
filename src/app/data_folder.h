#pragma once
// Where the activity log lives.
#include <string>

namespace sorvane {

// True when a new file can be created in the folder: chk.tmp is created
// (create-new, so an existing chk.tmp counts as not writable) and removed at once.
bool IsFolderWritable(const std::u16string& folder);

// The executable's folder when it is writable, otherwise the per-user data
// folder ($XDG_DATA_HOME, default ~/.local/share) + company + "/" + product,
// created where missing. Always ends in "/".
std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::u16string& companyName,
                                const std::u16string& productName);

}  // namespace sorvane
