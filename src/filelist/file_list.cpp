#include "filelist/file_list.h"

#include "filelist/folder_walk.h"
#include "files/fileio.h"
#include "text/text.h"

#include <vector>

namespace sorvane {

void AddPath(FileListView& list, std::u16string path)
{
    if (list.FileListContains(path))
        return;
    const bool missing = list.ShowsEntryColours() && !IsExistingFile(path);
    list.AppendFile({std::move(path), missing ? EntryColor::Red : EntryColor::Black});
}

void AddDroppedFolder(FileListView& list, Prompts& prompts, BusyPointer& pointer, const std::u16string& folder)
{
    // Two lone carriage returns and no line feed, on purpose: message boxes
    // show them as one blank line, and the text must stay byte for byte the
    // same on every front end.
    const std::u16string question = u"Directory: " + folder + u"\r\rInclude Subdirectories?";
    const bool withSubfolders = prompts.AskYesNo(u"Confirmation", question);
    AddFolderFiles(list, pointer, folder, withSubfolders);
}

void AddFolderFiles(FileListView& list, BusyPointer& pointer, const std::u16string& folder,
                             bool withSubfolders)
{
    if (TrimControlAndBlank(folder).empty())
        return;
    std::vector<std::u16string> collectedFiles;
    // The pointer must come back even when adding runs out of memory halfway.
    PointerScope busy(pointer, PointerShape::AppStarting);
    AddAllFilesInDir(folder, withSubfolders, collectedFiles);
    for (const auto& path : collectedFiles)
        AddPath(list, path);
}

void AddChosenFiles(FileListView& list, FileDialogs& dialogs)
{
    for (const auto& path : dialogs.ChooseFilesToAdd())
        AddPath(list, path);
}

void RemoveSelectedPaths(FileListView& list)
{
    list.RemoveSelectedFiles();
}

void RemoveAllPaths(FileListView& list)
{
    list.RemoveAllFiles();
}

}  // namespace sorvane
