/*
 * Turns the chosen folder text into the folder a search starts from, or none when it is blank.
 */
#include "search/search_state.h"

#include "text/text.h"

namespace sorvane {

std::optional<std::u16string> FolderForSearch(const std::u16string& folderstr)
{
    if (TrimControlAndBlank(folderstr).empty())
        return std::nullopt;
    std::u16string folder = folderstr;
    // A lone "/" has size 1, so the root stays as it is.
    if (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

}  // namespace sorvane
