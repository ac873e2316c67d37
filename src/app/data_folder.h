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

// The licence the about window shows: license.txt in the program's folder
// (a build), else in PREFIX/share/doc/sorvane/ beside PREFIX/bin/ (an
// installed program); the first when neither exists. `programFolder` ends in "/".
std::u16string LicenseFile(const std::u16string& programFolder);

}  // namespace sorvane
