#include "engine/read_ahead.h"

#include "engine/lossless.h"
#include "files/fileio.h"
#include "files/run_journal.h"

namespace sorvane {

FileText ReadFileText(const std::u16string& path, bool keepBytes, const ByteScreen* screen)
{
    // One read serves the detection and both decoding attempts: the file is
    // the same bytes for all three.
    FileContent content = ReadRegularFile(path);
    return DecodeFileText(std::move(content.bytes), content.version, keepBytes, screen);
}

FileText DecodeFileText(std::string&& bytes, const FileVersion& version, bool keepBytes, const ByteScreen* screen)
{
    if (screen) {
        const TextEncoding encoding = DetectEncoding(bytes);
        if (!screen->MayMatch(bytes, encoding)) {
            FileText file;
            file.version = version;
            file.encoding = encoding;
            file.screenedOut = true;
            return file;
        }
    }
    FileText file = DecodeFileText(std::string_view(bytes), version);
    file.checksum = ContentChecksum(bytes);
    if (keepBytes || file.binary)
        file.bytes = std::move(bytes);
    return file;
}

FileText DecodeFileText(std::string_view bytes, const FileVersion& version, AnsiCodePage ansi)
{
    FileText file;
    file.version = version;
    file.encoding = DetectEncoding(bytes);
    try {
        file.text = DecodeJoinedText(bytes, file.encoding, ansi);
    } catch (const std::exception&) {
        file.encoding = TextEncoding::Ansi;
        file.text = DecodeJoinedText(bytes, file.encoding, ansi);
    }
    file.binary = IsByteEncoding(file.encoding) && bytes.find('\0') != std::string_view::npos;
    file.lossless = DecodesLosslessly(bytes, file.encoding);
    file.breaks = DetectLineBreaks(bytes, file.encoding);
    return file;
}

ReadAhead::ReadAhead(std::size_t depth, std::size_t budgetUnits, bool keepBytes,
                     std::shared_ptr<const ByteScreen> screen, ReadAheadPreparers preparers)
    : depth_(depth), budgetUnits_(budgetUnits), keepBytes_(keepBytes), screen_(std::move(screen)),
      workerPreparer_(std::move(preparers.worker)), callerPreparer_(preparers.caller), worker_([this] { Work(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workerWake_.notify_all();
    worker_.join();
}

bool ReadAhead::WantsMore() const
{
    std::lock_guard lock(mutex_);
    return queue_.size() < depth_;
}

void ReadAhead::Start(const std::u16string& path)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (workerIdle_)
        workerWake_.notify_one();
}

void ReadAhead::NoteWrite(const std::optional<FileIdentity>& identity)
{
    std::lock_guard lock(mutex_);
    // A write whose file is unknown still counts, so reads ahead of it are redone.
    writes_.push_back(identity.value_or(FileIdentity{~std::uint64_t{0}, ~std::uint64_t{0}}));
}

void ReadAhead::Read(Job& job, TextPreparer* preparer)
{
    // The identity is that of the file opened, which the job's start comes
    // before: a write noted since then that replaced the file that was read,
    // or rewrote it in place, names this identity and makes the job stale; a
    // rename that landed before the open was read as it left the file.
    try {
        // Open until the text is prepared, which may take from the file itself.
        FileContent content = ReadRegularFile(job.path);
        job.result = DecodeFileText(std::move(content.bytes), content.version, keepBytes_, screen_.get());
        job.identity = job.result.version.identity;
        if (preparer)
            preparer->Prepare(job.path, job.result, content.source);
    } catch (...) {
        job.error = std::current_exception();  // Take reads again and reports it
    }
}

void ReadAhead::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        std::shared_ptr<Job> job = readyUnits_ < budgetUnits_ ? ClaimQueued() : nullptr;
        if (!job) {
            workerIdle_ = true;
            workerWake_.wait(lock);
            workerIdle_ = false;
            continue;
        }
        job->writesBefore = writes_.size();
        lock.unlock();
        Read(*job, workerPreparer_.get());
        lock.lock();
        Finish(*job);
    }
}

std::shared_ptr<ReadAhead::Job> ReadAhead::ClaimQueued()
{
    for (const auto& job : queue_) {
        if (job->state == State::Queued) {
            job->state = State::Reading;
            return job;
        }
    }
    return nullptr;
}

namespace {

// What a text read ahead holds, in UTF-16 code units: the budget counts it
// all (its bytes and new content too).
std::size_t HeldUnits(const FileText& file)
{
    std::size_t bytes = file.bytes.size();
    if (file.prepared && file.prepared->bytes)
        bytes += file.prepared->bytes->size();
    return file.text.size() + (bytes + 1) / 2;
}

}  // namespace

void ReadAhead::Finish(Job& job)
{
    readyUnits_ += HeldUnits(job.result);
    job.state = State::Done;
    if (callerWaiting_)
        callerWake_.notify_one();
}

bool ReadAhead::Stale(const Job& job) const
{
    if (job.error || !job.identity)
        return true;
    for (std::size_t k = job.writesBefore; k < writes_.size(); ++k) {
        if (writes_[k] == *job.identity || writes_[k].device == ~std::uint64_t{0})
            return true;
    }
    return false;
}

FileText ReadAhead::Take(const std::u16string& path)
{
    std::unique_lock lock(mutex_);
    if (queue_.empty() || queue_.front()->path != path) {
        lock.unlock();
        return ReadFileText(path, keepBytes_, screen_.get());
    }
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    if (job->state == State::Queued) {
        // The worker has not come to it: reading it here beats waiting.
        job->state = State::Reading;
        if (workerIdle_)
            workerWake_.notify_one();  // there is room in the queue again
        lock.unlock();
        return ReadFileText(path, keepBytes_, screen_.get());
    }
    while (job->state != State::Done) {
        // The worker is reading it right now. Rather than wait, read a later
        // file of the queue here, so both threads keep reading.
        std::shared_ptr<Job> later = ClaimQueued();
        if (later) {
            later->writesBefore = writes_.size();
            lock.unlock();
            Read(*later, callerPreparer_);
            lock.lock();
            Finish(*later);
            continue;
        }
        callerWaiting_ = true;
        callerWake_.wait(lock, [&] { return job->state == State::Done; });
        callerWaiting_ = false;
    }
    readyUnits_ -= HeldUnits(job->result);
    const bool stale = Stale(*job);
    if (workerIdle_)
        workerWake_.notify_one();
    lock.unlock();
    if (stale)
        return ReadFileText(path, keepBytes_, screen_.get());
    return std::move(job->result);
}

}  // namespace sorvane
