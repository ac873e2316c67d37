#include "filelist/file_list.h"

#include "filelist/folder_walk.h"
#include "platform/fileio.h"
#include "platform/text.h"

#include <vector>

namespace sorvane {

void Ekle1(FileListView& list, const std::u16string& path)
{
    if (list.FileListContains(path))
        return;
    list.AppendFile({path, IsExistingFile(path) ? EntryColor::Black : EntryColor::Red});
}

void KlasorEkle(FileListView& list, Prompts& prompts, BusyPointer& pointer, const std::u16string& folder)
{
    // Two lone carriage returns and no line feed, on purpose: message boxes
    // show them as one blank line, and the text must stay byte for byte the
    // same on every front end.
    const std::u16string question = u"Directory: " + folder + u"\r\rInclude Subdirectories?";
    const bool withSubfolders = prompts.AskYesNo(u"Confirmation", question);
    KlasordekiDosyalarEkle1(list, pointer, folder, withSubfolders);
}

void KlasordekiDosyalarEkle1(FileListView& list, BusyPointer& pointer, const std::u16string& folder,
                             bool withSubfolders)
{
    if (TrimControlAndBlank(folder).empty())
        return;
    std::vector<std::u16string> collectedFiles;
    // The pointer must come back even when adding runs out of memory halfway.
    PointerScope busy(pointer, PointerShape::AppStarting);
    AddAllFilesInDir(folder, withSubfolders, collectedFiles);
    for (const auto& path : collectedFiles)
        Ekle1(list, path);
}

void AddFiles1Click(FileListView& list, FileDialogs& dialogs)
{
    for (const auto& path : dialogs.ChooseFilesToAdd())
        Ekle1(list, path);
}

void RemoveS1Click(FileListView& list)
{
    list.RemoveSelectedFiles();
}

void RemoveA1Click(FileListView& list)
{
    list.RemoveAllFiles();
}

}  // namespace sorvane
