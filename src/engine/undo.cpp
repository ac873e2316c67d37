#include "engine/undo.h"

#include "engine/activity_log.h"
#include "text/text.h"

#include <algorithm>

namespace sorvane {

std::u16string PutBackLogLine(std::u16string_view path, const JournaledRun& run)
{
    std::u16string line = LogTimeStamp();
    line.append(u" - \"").append(path).append(u"\" put back as it was before ").append(run.find);
    line.append(u" was replaced to ").append(run.replace);
    return FlattenLogLine(line);
}

UndoResult UndoRun(const std::u16string& journalFolder, const std::string& id, bool dryRun,
                   const std::u16string& logFile, const WriteSetup& setup)
{
    UndoResult result;
    const std::string which = id.empty() ? NewestJournaledRunId(journalFolder) : id;
    const std::optional<HeldRun> held = HoldJournaledRun(journalFolder, which);
    std::optional<JournaledRun> run = held ? ReadHeldRun(*held) : std::nullopt;
    if (!run) {
        if (held || !ReadJournaledRun(journalFolder, which))
            result.warning = id.empty() ? u"No run to take back." : u"No run " + FromUtf8(id) + u" to take back.";
        else
            result.warning = u"The run " + FromUtf8(which) + u" is still being written or taken back.";
        return result;
    }
    result.run = std::move(*run);
    for (auto record = result.run.records.rbegin(); record != result.run.records.rend(); ++record) {
        UndoneFile file;
        file.path = FromNativePath(record->path);
        PutBackOutcome outcome = PutBackFile(*held, *record, dryRun, setup);
        file.status = outcome.status;
        file.reason = std::move(outcome.reason);
        file.nowBytes = std::move(outcome.nowBytes);
        file.originalBytes = std::move(outcome.originalBytes);
        const bool back = file.status == PutBackStatus::PutBack || file.status == PutBackStatus::AsItWas;
        ++(back ? result.putBack : result.left);
        if (back && !dryRun) {
            NotePutBack(*held, record->number);
            try {
                if (file.status == PutBackStatus::PutBack)
                    LogWriteLine(logFile, PutBackLogLine(file.path, result.run));
            } catch (const std::exception&) {
                // The file is back; a log that cannot be written does not undo that.
            }
        }
        result.files.push_back(std::move(file));
    }
    // A file that could not be put back for a passing reason (a lock held
    // elsewhere, a full disk) keeps its original: the run stays, and a next
    // --undo tries what is left. Otherwise the journal has done its work.
    const bool retry = std::any_of(result.files.begin(), result.files.end(),
                                   [](const UndoneFile& file) { return file.status == PutBackStatus::Failed; });
    if (!dryRun && !retry)
        DropJournaledRun(journalFolder, result.run.id);
    return result;
}

}  // namespace sorvane
