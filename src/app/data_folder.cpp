#include "app/data_folder.h"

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
