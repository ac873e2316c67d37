#include "filelist/file_list.h"

#include "filelist/folder_walk.h"
#include "platform/fileio.h"
#include "platform/text.h"

#include <vector>

namespace sorvane {

void Ekle1(AppWindow& window, const std::u16string& eklenecek)
{
    if (window.FileListContains(eklenecek))
        return;
    window.AppendFile({eklenecek, IsExistingFile(eklenecek) ? EntryColor::Black : EntryColor::Red});
}

void KlasorEkle(AppWindow& window, const std::u16string& klasor)
{
    // Two lone carriage returns and no line feed, on purpose: message boxes
    // show them as one blank line, and the text must stay byte for byte the
    // same on every front end.
    const std::u16string question = u"Directory: " + klasor + u"\r\rInclude Subdirectories?";
    const bool withSubfolders = window.AskYesNo(u"Confirmation", question);
    KlasordekiDosyalarEkle1(window, klasor, withSubfolders);
}

void KlasordekiDosyalarEkle1(AppWindow& window, const std::u16string& klasor, bool altklasorlerdahil)
{
    if (TrimControlAndBlank(klasor).empty())
        return;
    std::vector<std::u16string> collectedFiles;
    window.SetPointer(PointerShape::AppStarting);
    // The pointer must come back even when adding runs out of memory halfway.
    struct PointerReset {
        AppWindow& window;
        ~PointerReset() { window.SetPointer(PointerShape::Default); }
    } reset{window};
    AddAllFilesInDir(klasor, altklasorlerdahil, collectedFiles);
    for (const auto& path : collectedFiles)
        Ekle1(window, path);
}

void AddFiles1Click(AppWindow& window)
{
    for (const auto& path : window.ChooseFilesToAdd())
        Ekle1(window, path);
}

void RemoveS1Click(AppWindow& window)
{
    window.RemoveSelectedFiles();
}

void RemoveA1Click(AppWindow& window)
{
    window.RemoveAllFiles();
}

}  // namespace sorvane
