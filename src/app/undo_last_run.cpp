/*
 * Takes back the newest journaled run, all on one thread. AskToUndoLastRun reads the newest run
 * and puts its texts and file counts to the user as a yes/no question, giving its id only on yes.
 * UndoLastRun then passes that id to UndoRun. ShowUndoResult turns the result into one closing
 * box. Nothing is changed before the user answers yes, and a warning in the result is shown in
 * place of the counts.
 */
#include "app/undo_last_run.h"

#include "engine/undo.h"
#include "files/run_journal.h"
#include "text/text.h"
#include "text/user_time.h"

namespace sorvane {
namespace {

// The singular is used only for exactly one: Count(1, u"file", u"files") gives "1 file", and
// Count(0, ...) gives "0 files".
std::u16string Count(std::size_t n, std::u16string_view one, std::u16string_view many)
{
    return Ascii16(std::to_string(n)) + u" " + std::u16string(n == 1 ? one : many);
}

// At most this many files left are named in the closing box.
constexpr std::size_t kNamedLeft = 10;

}  // namespace

std::optional<std::string> AskToUndoLastRun(Prompts& prompts, const std::u16string& journalFolder)
{
    const std::optional<JournaledRun> newest = ReadJournaledRun(journalFolder, {});
    if (!newest) {
        prompts.ShowMessage(u"There is no run to take back.", kUndoCaption, MessageIcon::Information);
        return std::nullopt;
    }
    const JournaledRun& last = *newest;
    const std::time_t started = static_cast<std::time_t>(last.started);
    std::u16string question = u"Take back the run of " + UserShortDate(started) + u" " + UserLongTime(started) +
                              u", which replaced \"" + last.find + u"\" with \"" + last.replace + u"\" in " +
                              Count(last.Changed(), u"file", u"files") + u"?\n\n";
    question += u"Every file that nobody changed since goes back as it was; a file changed since stays as it is.";
    // Only the changed files beyond CanTakeBack are counted as lost: with 5 changed and 3 that can
    // be taken back, the question ends "2 files cannot be taken back."
    if (last.CanTakeBack() < last.Changed())
        question += u" " + Count(last.Changed() - last.CanTakeBack(), u"file", u"files") + u" cannot be taken back.";
    if (!prompts.AskYesNo(kUndoCaption, question))
        return std::nullopt;
    return last.id;
}

void ShowUndoResult(Messages& messages, const UndoResult& result)
{
    if (!result.warning.empty()) {
        messages.ShowMessage(result.warning, kUndoCaption, MessageIcon::Warning);
        return;
    }
    std::u16string text = u"Files put back: " + Ascii16(std::to_string(result.putBack)) +
                          u"\nFiles left as they are: " + Ascii16(std::to_string(result.left));
    std::size_t named = 0;
    for (const UndoneFile& file : result.files) {
        if (file.status == PutBackStatus::PutBack || file.status == PutBackStatus::AsItWas)
            continue;
        // named counts every left file, so the eleventh becomes the closing "..." and ends the
        // list; the first named file is set off by a blank line.
        if (named++ == kNamedLeft) {
            text += u"\n...";
            break;
        }
        text += (named == 1 ? u"\n\n" : u"\n") + file.path + u": " + file.reason;
    }
    messages.ShowMessage(text, kUndoCaption, result.left ? MessageIcon::Warning : MessageIcon::Information);
}

void UndoLastRun(Prompts& prompts, const std::u16string& journalFolder, const std::u16string& logFile,
                 const WriteSetup& setup)
{
    if (const std::optional<std::string> id = AskToUndoLastRun(prompts, journalFolder))
        ShowUndoResult(prompts, UndoRun(journalFolder, *id, false, logFile, setup));
}

}  // namespace sorvane
