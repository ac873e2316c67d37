/*
 * Picks the folder for the activity log and finds the licence file. ChooseDataFolder tries the
 * executable's folder first. It is kept only when OpenOwnFolder accepts it and a probe file can be
 * created there. Otherwise each per-user base is tried in order, and only the first refusal's
 * reason is kept for the warning. LicenseFile looks beside the program, then one folder up under
 * share/doc/sorvane.
 */
#include "app/data_folder.h"

#include "files/fileio.h"
#include "text/error.h"
#include "files/folders.h"
#include "text/text.h"

namespace sorvane {

bool IsFolderWritable(const std::u16string& folder)
{
    return CanCreateFileIn(folder, u"chk.tmp");
}

std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::u16string& companyName,
                                const std::u16string& productName, std::u16string* warning)
{
    return ChooseDataFolder(exeFolder, PerUserDataBases(), companyName, productName, warning);
}

std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::vector<std::u16string>& bases,
                                const std::u16string& companyName, const std::u16string& productName,
                                std::u16string* warning)
{
    // An empty executable folder goes straight to the per-user bases, and a refusal here is
    // swallowed, so it never reaches the warning.
    if (!exeFolder.empty()) {
        // Trusted first: the probe file is made only in a folder of this user's.
        try {
            OpenOwnFolder(exeFolder, false);
            // The result always ends in a slash: "/opt/s" gives "/opt/s/".
            if (IsFolderWritable(exeFolder))
                return exeFolder.back() == u'/' ? exeFolder : exeFolder + u"/";
        } catch (const Error&) {
            // Another user's build: the per-user folder below, said nothing of.
        }
    }
    // Holds the first refusal's text only, so the warning names the first base that was passed
    // over.
    std::u16string refused;
    for (const std::u16string& base : bases) {
        if (base.empty())
            continue;
        // Unlike a roaming profile folder, the XDG base may not exist yet on a fresh account.
        const std::u16string product = base + u"/" + companyName + u"/" + productName;
        try {
            OpenOwnFolder(product, true);
        } catch (const Error& e) {
            if (refused.empty())
                refused = FromUtf8(e.what());
            continue;
        }
        // A first base that works leaves the warning untouched.
        if (warning && !refused.empty())
            *warning = refused + u"; " + product + u" is used instead.";
        return product + u"/";
    }
    // With every base refused, the first refusal is the warning; with none tried (no bases, or all
    // empty), a general message.
    if (warning)
        *warning = refused.empty() ? u"No folder was found for the activity log." : refused;
    return {};
}

}  // namespace sorvane

namespace sorvane {

std::u16string LicenseFile(const std::u16string& programFolder)
{
    std::u16string folder = programFolder;
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    const std::u16string beside = folder + u"license.txt";
    // A lone "/" (size 1, as an empty folder becomes) has no parent to climb to.
    if (IsExistingFile(beside) || folder.size() < 2)
        return beside;
    // PREFIX/bin/ -> PREFIX/share/doc/sorvane/
    const std::size_t bin = folder.find_last_of(u'/', folder.size() - 2);
    // No earlier slash, as in the relative "bin/".
    if (bin == std::u16string::npos)
        return beside;
    const std::u16string installed = folder.substr(0, bin) + u"/share/doc/sorvane/license.txt";
    return IsExistingFile(installed) ? installed : beside;
}

}  // namespace sorvane
