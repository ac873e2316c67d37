#include "app/application.h"

#include "app/data_folder.h"
#include "engine/activity_log.h"
#include "engine/dynvars.h"
#include "filelist/file_list.h"
#include "platform/split_lines.h"
#include "identity/identity.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/rewrite.h"
#include "platform/text.h"
#include "platform/textcodec.h"

namespace sorvane {
namespace {

// Reads a file named on the command line; a failure carries the path and the system's reason.
std::u16string ReadArgumentFile(const std::u16string& path)
{
    try {
        return DecodeByMark(ReadFileBytes(path));
    } catch (const Error& e) {
        throw Error("Cannot open file \"" + ToUtf8(path) + "\". " + e.what(), e.code());
    }
}

}  // namespace

void Application::StartUp()
{
    InitIdentity(ExecutablePath());
    window_.SetCaption(AppTitle());
    if (dataFolder_.empty()) {
        // An installed program's folder is the shared bin folder, which is no
        // place for its log, writable or not.
        const std::u16string exeFolder = ExecutableFolder();
        const bool installed = IsExistingFile(exeFolder + u"/../share/applications/sorvane.desktop");
        dataFolder_ = ChooseDataFolder(installed ? std::u16string() : exeFolder, AppCompanyName(), AppProductName());
    }
    SetRecoveryFolder(dataFolder_ + u"recovery");
    ReportRecovery(RecoverInterruptedRewrites());
    if (!mode_.dryRun)
        LogWriteLine(LogFile(), LogTimeStamp() + u" - Application Started");
    window_.SetDynamicVariablesHint(DynamicVariablesHint());
}

void Application::ReportRecovery(const RecoveryReport& report)
{
    if (report.restored.empty() && report.failed.empty())
        return;
    std::u16string text;
    if (!report.restored.empty()) {
        text += u"A run that was cut short had left these files half written; their content before it was put back:";
        for (const std::u16string& path : report.restored)
            text += u"\r\n" + path;
    }
    if (!report.failed.empty()) {
        if (!text.empty())
            text += u"\r\n\r\n";
        text += u"A run that was cut short left these files half written, and they could not be put back:";
        for (const std::u16string& failure : report.failed)
            text += u"\r\n" + failure;
    }
    window_.ShowMessage(text, u"Warning", MessageIcon::Warning);
}

void Application::WriteCloseLine()
{
    if (!mode_.dryRun)
        LogWriteLine(LogFile(), LogTimeStamp() + u" - Application Closed");
}

bool ReadCommandLine(FileListView& list, ReplaceForm& form, const std::vector<std::u16string>& args,
                     const GivenTexts& given)
{
    std::size_t next = 0;  // the first argument not taken yet
    const auto take = [&]() -> const std::u16string* { return next < args.size() ? &args[next++] : nullptr; };
    if (given.list) {
        for (const std::u16string& line : SplitLines(*given.list))
            AddPath(list, line);
    } else if (const std::u16string* listFile = take()) {
        for (const std::u16string& line : SplitLines(ReadArgumentFile(*listFile)))
            AddPath(list, line);
    } else {
        return false;
    }
    if (given.find)
        form.SetFindText(NormalizeLineBreaks(*given.find));
    else if (const std::u16string* findFile = take())
        form.SetFindText(ReadTextArgumentFile(*findFile));
    if (given.replace)
        form.SetReplaceText(NormalizeLineBreaks(*given.replace));
    else if (const std::u16string* replaceFile = take())
        form.SetReplaceText(ReadTextArgumentFile(*replaceFile));
    const std::u16string* executeSwitch = take();
    return executeSwitch && IsExecuteSwitch(*executeSwitch);
}

std::u16string ReadTextArgumentFile(const std::u16string& path)
{
    return NormalizeLineBreaks(ReadArgumentFile(path));
}

bool IsExecuteSwitch(std::u16string_view argument)
{
    static constexpr std::u16string_view kSwitch = u"-execute";
    if (argument.size() != kSwitch.size())
        return false;
    for (size_t i = 0; i < argument.size(); ++i) {
        char16_t c = argument[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kSwitch[i])
            return false;
    }
    return true;
}

}  // namespace sorvane
