#include "app/data_folder.h"

#include "platform/fileio.h"
#include "platform/folders.h"

namespace sorvane {

bool IsFolderWritable(const std::u16string& folder)
{
    return CanCreateFileIn(folder, u"chk.tmp");
}

std::u16string ChooseDataFolder(const std::u16string& exeFolder, const std::u16string& companyName,
                                const std::u16string& productName)
{
    if (!exeFolder.empty() && IsFolderWritable(exeFolder))
        return exeFolder.back() == u'/' ? exeFolder : exeFolder + u"/";
    // Unlike a roaming profile folder, the XDG base may not exist yet on a fresh account.
    const std::u16string product = UserDataBase() + u"/" + companyName + u"/" + productName;
    CreateFolderPath(product);
    return product + u"/";
}

}  // namespace sorvane

namespace sorvane {

std::u16string LicenseFile(const std::u16string& programFolder)
{
    std::u16string folder = programFolder;
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    const std::u16string beside = folder + u"license.txt";
    if (IsExistingFile(beside) || folder.size() < 2)
        return beside;
    // PREFIX/bin/ -> PREFIX/share/doc/sorvane/
    const std::size_t bin = folder.find_last_of(u'/', folder.size() - 2);
    if (bin == std::u16string::npos)
        return beside;
    const std::u16string installed = folder.substr(0, bin) + u"/share/doc/sorvane/license.txt";
    return IsExistingFile(installed) ? installed : beside;
}

}  // namespace sorvane
