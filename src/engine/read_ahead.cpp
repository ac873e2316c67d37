#include "engine/read_ahead.h"

#include "platform/text.h"

#include <sys/stat.h>

namespace sorvane {

FileText ReadFileText(const std::u16string& path)
{
    FileText file;
    file.encoding = DetectFileEncoding(path);
    try {
        file.text = ReadJoinedText(path, file.encoding);
    } catch (const std::exception&) {
        file.encoding = TextEncoding::Ansi;
        file.text = ReadJoinedText(path, file.encoding);
    }
    return file;
}

std::optional<FileIdentity> IdentityOf(const std::u16string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(ToNativePath(path).c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

ReadAhead::ReadAhead() : worker_([this] { Work(); }) {}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void ReadAhead::Start(const std::u16string& path)
{
    std::unique_lock lock(mutex_);
    // A job still being read finishes first; its result is simply dropped.
    changed_.wait(lock, [this] { return !pending_ && (!job_ || job_->done); });
    job_.emplace();
    job_->path = path;
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
}

void ReadAhead::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_)
            return;
        pending_ = false;
        const std::u16string path = job_->path;
        lock.unlock();

        // The identity is taken before the read, so a write that lands in
        // between is seen as a write to this file.
        std::optional<FileIdentity> identity = IdentityOf(path);
        FileText result;
        std::exception_ptr error;
        try {
            result = ReadFileText(path);
        } catch (...) {
            error = std::current_exception();  // handed to Take, which reads again
        }

        lock.lock();
        job_->identity = identity;
        job_->result = std::move(result);
        job_->error = error;
        job_->done = true;
        changed_.notify_all();
    }
}

void ReadAhead::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && (!job_ || job_->done); });
}

FileText ReadAhead::Take(const std::u16string& path, const std::optional<FileIdentity>& written1,
                         const std::optional<FileIdentity>& written2)
{
    std::optional<Job> job;
    {
        std::unique_lock lock(mutex_);
        if (job_ && job_->path == path) {
            changed_.wait(lock, [this] { return !pending_ && job_->done; });
            job = std::move(job_);
            job_.reset();
        }
    }
    const auto stale = [&](const Job& j) {
        return j.error || !j.identity || (written1 && *j.identity == *written1) ||
               (written2 && *j.identity == *written2);
    };
    if (job && !stale(*job))
        return std::move(job->result);
    // Failed reads are tried again here: the file may have been created by
    // this run's own backup since, and a failure must be reported in its turn.
    return ReadFileText(path);
}

}  // namespace sorvane
