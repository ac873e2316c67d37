#include "app/application.h"
#include "app/run_defaults.h"

#include "app/data_folder.h"
#include "engine/activity_log.h"
#include "text/split_lines.h"
#include "identity/identity.h"
#include "text/error.h"
#include "files/fileio.h"
#include "files/rewrite.h"
#include "text/text.h"
#include "text/textcodec.h"

#include <unordered_set>

namespace sorvane {
namespace {

// Reads a file named on the command line; a failure carries the path and the system's reason.
std::string ReadArgumentBytes(const std::u16string& path)
{
    try {
        return ReadFileBytes(path);
    } catch (const Error& e) {
        throw Error("Cannot open file \"" + ToUtf8(path) + "\". " + e.what(), e.code());
    }
}

std::u16string ReadArgumentFile(const std::u16string& path, AnsiCodePage ansi)
{
    return DecodeByMark(ReadArgumentBytes(path), ansi);
}

// A list of names each ended by a NUL character: the file system's bytes,
// with nothing decoded or cut at line breaks.
std::u16string ReadNamesFile(const std::u16string& path)
{
    return FromNativePath(ReadArgumentBytes(path));
}

}  // namespace

std::vector<std::u16string> SplitAtNul(std::u16string_view names)
{
    std::vector<std::u16string> out;
    while (!names.empty()) {
        const auto end = names.find(u'\0');
        out.emplace_back(names.substr(0, end));
        if (end == std::u16string_view::npos)
            break;
        names.remove_prefix(end + 1);
    }
    return out;
}

void Application::StartUp()
{
    ReadAppIdentity(ExecutablePath(), context_.identity);
    const AppIdentity& identity = context_.identity;
    std::u16string refused;
    if (dataFolder_.empty()) {
        // An installed program's folder is the shared bin folder, which is no
        // place for its log, writable or not.
        const std::u16string exeFolder = ExecutableFolder();
        const bool installed = IsExistingFile(exeFolder + u"/../share/applications/sorvane.desktop");
        dataFolder_ = ChooseDataFolder(installed ? std::u16string() : exeFolder, identity.CompanyName,
                                       identity.ProductName, &refused);
        if (dataFolder_.empty()) {
            // No folder can be trusted with the log: nothing is logged, so no
            // file is changed either (each change is logged before it lands).
            // A preview, which logs and changes nothing, goes on as ever.
            noDataFolder_ = true;
            if (mode_.dryRun)
                return;
            throw Error(ToUtf8(refused) + ". Nothing is logged, and no file is changed.", EPERM);
        }
        if (!refused.empty())
            messages_.ShowMessage(refused, u"Warning", MessageIcon::Warning);
    }
    context_.files.recoveryFolder = dataFolder_ + u"recovery";
    const RecoveryReport recovery = RecoverInterruptedRewrites(context_.files);
    if (!recovery.held.empty()) {
        auto held = std::make_shared<std::vector<FileIdentity>>();
        for (const RecoveryReport::Held& file : recovery.held)
            held->push_back(file.identity);
        context_.files.heldElsewhere = std::move(held);
    }
    ReportRecovery(recovery);
    if (!mode_.dryRun) {
        try {
            LogWriteLine(LogFile(), LogTimeStamp() + u" - Application Started");
        } catch (const Error& e) {
            throw Error("Cannot write the activity log " + ToUtf8(LogFile()) + ": " + e.what(), e.code());
        }
    }
}

void Application::ReportRecovery(const RecoveryReport& report)
{
    // Each file put back undoes a change the log recorded: the log says so too.
    for (const std::u16string& path : report.restored) {
        try {
            LogWriteLine(LogFile(), FlattenLogLine(LogTimeStamp() + u" - Put back \"" + path +
                                                   u"\" as it was before a run that was cut short"));
        } catch (const Error&) {
            // The message below still tells the user; a log that cannot be
            // written is reported by the start line that follows.
        }
    }
    std::u16string text;
    const auto section = [&text](const std::u16string& heading) {
        if (!text.empty())
            text += u"\r\n\r\n";
        text += heading;
    };
    if (!report.restored.empty()) {
        section(u"A run that was cut short had left these files half written; their content before it was put back:");
        for (const std::u16string& path : report.restored)
            text += u"\r\n" + path;
    }
    if (!report.kept.empty()) {
        section(u"A run that was cut short left these files half written, and they were not put back; "
                u"their content before that run is kept as shown (this is not asked again):");
        for (const RecoveryReport::Kept& kept : report.kept)
            text += u"\r\n" + kept.path + u": " + kept.reason + u"\r\n    kept in " + kept.copy;
    }
    if (!report.waiting.empty()) {
        section(u"A run that was cut short left these files half written, and they cannot be reached now "
                u"(moved, or on a disk that is not mounted); their recovery copies are kept as shown, "
                u"and a later start puts them back once the files can be reached (this is not said again):");
        for (const RecoveryReport::Kept& waiting : report.waiting)
            text += u"\r\n" + waiting.path + u": " + waiting.reason + u"\r\n    kept in " + waiting.copy;
    }
    if (!report.refused.empty()) {
        section(u"Recovery copies were left untouched:");
        for (const std::u16string& reason : report.refused)
            text += u"\r\n" + reason;
    }
    if (!text.empty())
        messages_.ShowMessage(text, u"Warning", MessageIcon::Warning);
}

RunInputs Application::WithProgramSettings(RunInputs inputs) const
{
    inputs.logFile = LogFile();
    inputs.files = context_.files;
    inputs.maxResultUnits = context_.maxResultUnits;
    if (!mode_.dryRun) {
        const UndoSettings undo = ReadUndoSettings(ProgramSettingsFile());
        if (undo.keep) {
            inputs.journalFolder = DefaultJournalFolder();
            inputs.journalLimits = undo.limits;
        }
    }
    return inputs;
}

void Application::WriteCloseLine()
{
    // Without a trusted folder start-up said that nothing is logged.
    if (!mode_.dryRun && !noDataFolder_)
        LogWriteLine(LogFile(), LogTimeStamp() + u" - Application Closed");
}

namespace {

// A list of one name a line is refused when its lines would name files
// nobody listed: a line holds a lone CR among LF breaks (cut there, the
// second half of a name could name another file), or the list holds a NUL,
// which no name holds (names each ended by one, as find -print0 and rg -l0
// write them, read as one line).
template <class Text>
void RefuseUnsplittableList(Text text)
{
    if (text.find(typename Text::value_type(0)) != Text::npos)
        throw Error("The list holds a NUL character, which no name holds: a list of names each ended by a NUL "
                    "character (find -print0, rg -l0) is read with sorvane-cli -0");
    if (HasLoneCarriageReturnAmongLineFeeds(text))
        throw Error("The list holds a carriage return inside a line, which would cut a name in two: "
                    "list the names each ended by a NUL character and read them with sorvane-cli -0");
}

std::vector<std::u16string> ListFileLines(const std::string& bytes, AnsiCodePage ansi)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        const std::u16string text = DecodeByMark(bytes, ansi);
        RefuseUnsplittableList(std::u16string_view(text));
        return SplitLines(text);
    }
    // Every other list's code page keeps CR, LF and NUL single ASCII bytes.
    RefuseUnsplittableList(std::string_view(bytes));
    return SplitLinesByMark(bytes, ansi);
}

// Each path once, where it first appears.
std::vector<std::u16string> Distinct(std::vector<std::u16string> paths)
{
    // First the marks, while every name is where the set's views see it.
    std::vector<bool> first(paths.size());
    {
        std::unordered_set<std::u16string_view> seen;
        seen.reserve(paths.size());
        for (std::size_t at = 0; at != paths.size(); ++at)
            first[at] = seen.insert(paths[at]).second;
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at != paths.size(); ++at) {
        if (first[at] && kept++ != at)
            paths[kept - 1] = std::move(paths[at]);
    }
    paths.resize(kept);
    return paths;
}

}  // namespace

void ReadCommandLine(CommandLineTexts& into, const std::vector<std::u16string>& args, const GivenTexts& given,
                     AnsiCodePage ansi)
{
    std::size_t next = 0;  // the first argument not taken yet
    const auto take = [&]() -> const std::u16string* { return next < args.size() ? &args[next++] : nullptr; };
    if (given.list) {
        if (!given.nullSeparated)
            RefuseUnsplittableList(std::u16string_view(*given.list));
        into.paths = Distinct(given.nullSeparated ? SplitAtNul(*given.list) : SplitLines(*given.list));
    } else if (const std::u16string* listFile = take()) {
        into.paths = Distinct(given.nullSeparated ? SplitAtNul(ReadNamesFile(*listFile))
                                                  : ListFileLines(ReadArgumentBytes(*listFile), ansi));
    } else {
        return;
    }
    if (given.find)
        into.find = NormalizeLineBreaks(*given.find);
    else if (const std::u16string* findFile = take())
        into.find = ReadTextArgumentFile(*findFile, ansi);
    if (given.replace)
        into.replace = NormalizeLineBreaks(*given.replace);
    else if (const std::u16string* replaceFile = take())
        into.replace = ReadTextArgumentFile(*replaceFile, ansi);
    const std::u16string* executeSwitch = take();
    into.execute = executeSwitch && IsExecuteSwitch(*executeSwitch);
}

std::u16string ReadTextArgumentFile(const std::u16string& path, AnsiCodePage ansi)
{
    return NormalizeLineBreaks(ReadArgumentFile(path, ansi));
}

bool IsExecuteSwitch(std::u16string_view argument)
{
    static constexpr std::u16string_view kSwitch = u"-execute";
    return argument.size() == kSwitch.size() && StartsWithAsciiNoCase(argument, kSwitch);
}

}  // namespace sorvane
