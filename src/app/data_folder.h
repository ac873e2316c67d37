#pragma once
// Where the activity log lives.
#include <string>
#include <vector>

namespace sorvane {

// True when a new file can be created in the folder: chk.tmp is created
// (create-new, so an existing chk.tmp counts as not writable) and removed at once.
bool IsFolderWritable(const std::u16string& folder);

// The executable's folder when it is writable and this user's own (see
// OpenOwnFolder), otherwise the per-user data folder ($XDG_DATA_HOME, default
// ~/.local/share) + company + "/" + product, created where missing. A per-user
// folder that is not this user's own (XDG_DATA_HOME left pointing at another
// user's folder, as `sudo -E` leaves it) is passed over for the one under the
// account's home folder, and `warning` says so. Empty when no folder can be
// trusted (`warning` says why); otherwise it ends in "/".
std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::u16string& companyName,
                                const std::u16string& productName, std::u16string* warning = nullptr);
// The same, with the per-user bases to try in order (empty ones are passed over).
std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::vector<std::u16string>& bases,
                                const std::u16string& companyName, const std::u16string& productName,
                                std::u16string* warning);

// The licence the about window shows: license.txt in the program's folder
// (a build), else in PREFIX/share/doc/sorvane/ beside PREFIX/bin/ (an
// installed program); the first when neither exists. `programFolder` ends in "/".
std::u16string LicenseFile(const std::u16string& programFolder);

}  // namespace sorvane
