// Run as root over folders that another user owns and changes while we act:
// nothing outside the listed file's own folder may be read, created or
// changed, links the other user planted lead nowhere, and no copy gives
// anyone more than the original did. Needs root (CI runs as root); the other
// user is the system's unprivileged "nobody".
#include "text/error.h"
#include "files/fileio.h"
#include "files/folders.h"
#include "files/rewrite.h"
#include "files/safe_path.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

namespace sorvane {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

using testing::kOther;
constexpr gid_t kOtherGroup = testing::kOther;

class OtherUser : public ::testing::Test {
protected:
    TempDir dir;
    std::string secret, file;
    WriteSetup setup;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting for another user needs root";
        // The folders the other user must pass through to reach its own.
        ::chmod(dir.path().c_str(), 0755);
        secret = dir.Write("secret/target.txt", "root's cat\n");
        ::chmod((dir / "secret").c_str(), 0700);
        ::chmod(secret.c_str(), 0600);
        file = dir.Write("home/d/a.txt", "user's cat\n");
        for (const char* name : {"home", "home/d", "home/d/a.txt"})
            GiveToOther(dir / name);
        ::chmod((dir / "home").c_str(), 0755);
        ::chmod((dir / "home/d").c_str(), 0755);
    }

    static void GiveToOther(const std::string& path) { ASSERT_TRUE(testing::GiveToOther(path)) << path; }
    // What the other user does: a link of theirs, in place of `at`.
    static void PlantLink(const std::string& at, const std::string& to)
    {
        std::filesystem::remove_all(at);
        std::filesystem::create_symlink(to, at);
        GiveToOther(at);
    }
    // Every name below a folder, with its content for files.
    static std::set<std::string> Snapshot(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string path = entry.path().string();
            names.insert(path + (entry.is_regular_file() && !entry.is_symlink() ? "=" + ReadBytes(path) : ""));
        }
        return names;
    }
    std::set<std::string> SecretBefore() const { return {dir / "secret/target.txt=root's cat\n"}; }
};

// Runs `action` from the moment the hook reaches `step`, once.
struct StepAction {
    WriteStep step;
    std::function<void()> action;
    bool done = false;
    static void Hook(WriteStep step, void* context)
    {
        auto* self = static_cast<StepAction*>(context);
        if (step == self->step && !self->done) {
            self->done = true;
            self->action();
        }
    }
    // Into the setup a write is then made with.
    void Install(WriteSetup& setup)
    {
        setup.stepHook = Hook;
        setup.stepContext = this;
    }
};

TEST_F(OtherUser, LinkPlantedAtTheListedNameIsNotFollowed)
{
    PlantLink(file, secret);
    EXPECT_THROW(ReadRegularFile(FromNativePath(file)), Error);
    try {
        FileLock lock(FromNativePath(file), std::chrono::milliseconds(50), setup);
        ADD_FAILURE() << "the other user's link was followed";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kLinkOfAnotherUser);
    }
    EXPECT_THROW(CopyToNewFile(FromNativePath(file), FromNativePath(file + ".bak")), Error);
    EXPECT_THROW(PendingRewrite(FromNativePath(file), "root's dog\n", setup).Commit(std::nullopt), Error);
    EXPECT_EQ(Snapshot(dir / "secret"), SecretBefore());
    EXPECT_FALSE(Exists(file + ".bak"));
}

TEST_F(OtherUser, LinkPlantedInTheFolderPathIsNotFollowed)
{
    PlantLink(dir / "home/d", dir / "secret");
    EXPECT_THROW(ReadRegularFile(FromNativePath(dir / "home/d/target.txt")), Error);
    EXPECT_THROW(PendingRewrite(FromNativePath(dir / "home/d/target.txt"), "x", setup).Commit(std::nullopt), Error);
    EXPECT_EQ(Snapshot(dir / "secret"), SecretBefore());
}

TEST_F(OtherUser, LinksAmongTheOtherUsersOwnFilesAreFollowed)
{
    // The other user's link, in the other user's folder, to the other user's
    // file: the rule lets it be followed, as that user could.
    const std::string real = dir.Write("home/d/real.txt", "user's cat\n");
    GiveToOther(real);
    PlantLink(file, "real.txt");
    FileLock lock(FromNativePath(file), std::chrono::milliseconds(50), setup);
    PendingRewrite rewrite(lock, "user's dog\n");
    rewrite.Commit(lock.Version());
    EXPECT_EQ(ReadBytes(real), "user's dog\n");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

TEST_F(OtherUser, NameSwappedForALinkAfterTheReadIsNotFollowed)
{
    const FileContent read = ReadRegularFile(FromNativePath(file));
    EXPECT_EQ(read.bytes, "user's cat\n");
    PlantLink(file, secret);
    EXPECT_THROW(FileLock(FromNativePath(file), std::chrono::milliseconds(50), setup), Error);
    EXPECT_EQ(Snapshot(dir / "secret"), SecretBefore());
}

struct SwapRow {
    const char* name;
    WriteStep step;
    bool swapFolder;  // the folder for a link to the secret folder; otherwise the file for a link to the secret file
    bool fails;       // the commit fails; otherwise it lands in the folder first opened
};

class OtherUserSwaps : public OtherUser, public ::testing::WithParamInterface<SwapRow> {};

TEST_P(OtherUserSwaps, SwapDuringTheWriteBackReachesNothingElse)
{
    const SwapRow& row = GetParam();
    dir.Write("secret/a.txt", "root's cat\n");
    ::chmod((dir / "secret/a.txt").c_str(), 0600);
    const std::set<std::string> secretBefore = Snapshot(dir / "secret");
    StepAction swap{row.step, [&] {
                        if (row.swapFolder) {
                            std::filesystem::rename(dir / "home/d", dir / "home/d.old");
                            PlantLink(dir / "home/d", dir / "secret");
                        } else {
                            std::filesystem::rename(file, dir / "home/d/moved.txt");
                            PlantLink(file, secret);
                        }
                    }};
    swap.Install(setup);
    FileLock lock(FromNativePath(file), std::chrono::milliseconds(50), setup);
    PendingRewrite rewrite(lock, "root's dog\n");
    if (row.fails) {
        EXPECT_THROW(rewrite.Commit(lock.Version()), Error);
    } else {
        EXPECT_NO_THROW(rewrite.Commit(lock.Version()));
        EXPECT_EQ(ReadBytes(dir / "home/d.old/a.txt"), "root's dog\n") << "written where the file was opened";
    }
    EXPECT_TRUE(swap.done);
    EXPECT_EQ(Snapshot(dir / "secret"), secretBefore);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "home"))
        EXPECT_EQ(entry.path().filename().string().find(".sorvane-"), std::string::npos)
            << "temporary left: " << entry.path();
}

const SwapRow kSwapRows[] = {
    {"folder_before_commit", WriteStep::BeforeCommit, true, true},
    {"file_before_commit", WriteStep::BeforeCommit, false, true},
    {"folder_before_rename", WriteStep::BeforeRename, true, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, OtherUserSwaps, ::testing::ValuesIn(kSwapRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

struct BackupRow {
    const char* name;
    mode_t mode;
};

class OtherUserBackups : public OtherUser, public ::testing::WithParamInterface<BackupRow> {};

TEST_P(OtherUserBackups, BackupIsTheOwnersWithTheOriginalsRights)
{
    ::chmod(file.c_str(), GetParam().mode);
    const bool attributes = ::setxattr(file.c_str(), "user.note", "kept", 4, 0) == 0;
    const bool acl = std::system(("setfacl -m u:12345:r '" + file + "' 2>/dev/null").c_str()) == 0;
    const mode_t mode = StatOf(file).st_mode & 07777;  // as the ACL's mask left it
    FileLock lock(FromNativePath(file), std::chrono::milliseconds(50), setup);
    CopyToNewFile(lock, FromNativePath(file + ".bak"));
    const struct stat backup = StatOf(file + ".bak");
    EXPECT_EQ(backup.st_uid, kOther);
    EXPECT_EQ(backup.st_gid, kOtherGroup);
    EXPECT_EQ(backup.st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes(file + ".bak"), "user's cat\n");
    if (attributes) {
        char value[8] = {};
        EXPECT_EQ(::getxattr((file + ".bak").c_str(), "user.note", value, sizeof value), 4);
    }
    if (acl) {
        EXPECT_GT(::getxattr((file + ".bak").c_str(), "system.posix_acl_access", nullptr, 0), 0);
    }
}

const BackupRow kBackupRows[] = {
    {"set_user_id_program", 04755},
    {"set_group_id_program", 02755},
    {"private_file", 0640},
};

INSTANTIATE_TEST_SUITE_P(Rows, OtherUserBackups, ::testing::ValuesIn(kBackupRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(OtherUser, BackupThatCannotKeepTheOwnerDropsSetIdBitsAndWiderReaders)
{
    // Root's set-user-ID program, which the other user may read and run, and
    // a folder the other user writes: a backup made there by the other user
    // is the other user's, so it must not run as them with root's bits.
    const std::string tool = dir.Write("home/d/tool", "#!/bin/sh\necho cat\n");
    ::chmod(tool.c_str(), 04754);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOther) != 0)
            ::_exit(3);
        try {
            CopyToNewFile(FromNativePath(tool), FromNativePath(tool + ".bak"));
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    const struct stat backup = StatOf(tool + ".bak");
    EXPECT_EQ(backup.st_uid, kOther);
    EXPECT_EQ(backup.st_mode & (S_ISUID | S_ISGID), 0u);
    // Group r-x and others r--: the backup's group and everyone else get what both had.
    EXPECT_EQ(backup.st_mode & 0777, 0744u);
}

TEST_F(OtherUser, InstanceLockFollowsNoPlantedLink)
{
    const std::string run = dir.MakeFolder("run");
    ::chmod(run.c_str(), 01777);
    PlantLink(run + "/lock", dir / "secret/created");
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    HoldRuntimeLock(u"lock", {});
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(Exists(dir / "secret/created"));
    EXPECT_TRUE(std::filesystem::is_symlink(run + "/lock"));
}

TEST_F(OtherUser, LogFollowsNoPlantedLinkAndAddsToNoOtherUsersFile)
{
    // What a log appended in a folder the other user can write would meet.
    PlantLink(dir / "home/d/log.txt", secret);
    try {
        AppendExclusive(FromNativePath(dir / "home/d/log.txt"), "", "root's line\n");
        ADD_FAILURE() << "the other user's link was followed";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kLinkOfAnotherUser);
    }
    EXPECT_THROW(AppendExclusive(FromNativePath(file), "", "root's line\n"), Error);
    EXPECT_EQ(ReadBytes(file), "user's cat\n");
    EXPECT_EQ(Snapshot(dir / "secret"), SecretBefore());
}

TEST_F(OtherUser, InstanceLockFollowsNoPlantedRuntimeFolder)
{
    // XDG_RUNTIME_DIR left pointing at the other user's link to a root-only
    // folder: the lock goes to the fallback folder, never through the link.
    PlantLink(dir / "home/d/run", dir / "secret");
    ::setenv("XDG_RUNTIME_DIR", (dir / "home/d/run").c_str(), 1);
    HoldRuntimeLock(u"lock", {dir.u16("own")});
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(Snapshot(dir / "secret"), SecretBefore());
    EXPECT_TRUE(Exists(dir / "own/lock"));
}

}  // namespace
}  // namespace sorvane
