// Timings of the file list, run by hand:
//
//   filelist_bench                  the table: list growth and the folder walk
//   filelist_bench --walk-only DIR  best walk time over DIR in milliseconds (for walk_vs_find.sh)
//   filelist_bench --make-tree DIR  generates the 100,000-file tree when missing
//
// The list part adds distinct paths through AddPath and then the same paths
// again (all duplicates); with the hash index both grow linearly, so the time
// per path stays flat from 100,000 to 1,000,000. The paths lie under a folder
// that does not exist: AddPath still tests each new one, but the test fails at
// the first component and the timing shows the list itself.
#include "filelist/file_list.h"
#include "filelist/file_list_store.h"
#include "filelist/folder_walk.h"
#include "text/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace sorvane;
using Clock = std::chrono::steady_clock;

// A window that only keeps a list, and a pointer nobody sees.
class ListWindow final : public ListBacked<FileListView>, public BusyPointer {
public:
    void SetPointer(PointerShape) override {}
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::u16string> MissingPaths(std::size_t count)
{
    std::vector<std::u16string> paths;
    paths.reserve(count);
    char buffer[96];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "/nonexistent-sorvane-bench/folder %03zu/file %07zu.txt", i % 997, i);
        paths.push_back(Ascii16(buffer));
    }
    return paths;
}

void ListGrowth()
{
    std::printf("%-12s %12s %12s %14s %14s\n", "paths", "add (s)", "ns/path", "again (s)", "ns/path");
    for (const std::size_t count : {std::size_t{100'000}, std::size_t{1'000'000}}) {
        const auto paths = MissingPaths(count);
        ListWindow window;
        auto start = Clock::now();
        for (const auto& path : paths)
            AddPath(window, path);
        const double add = SecondsSince(start);
        start = Clock::now();
        for (const auto& path : paths)
            AddPath(window, path);
        const double again = SecondsSince(start);
        if (window.FileCount() != count)
            std::fprintf(stderr, "unexpected count %zu\n", window.FileCount());
        std::printf("%-12zu %12.3f %12.0f %14.3f %14.0f\n", count, add, add * 1e9 / double(count), again,
                    again * 1e9 / double(count));
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 100 folders of 10 subfolders of 100 files: 100,000 files in 1,100 folders,
// built under a temporary name and renamed when complete, so an interrupted
// run never leaves a tree that looks finished.
bool MakeTree(const std::string& root)
{
    if (IsFolder(root))
        return true;
    const std::string building = root + ".building";
    std::error_code ignored;
    std::filesystem::remove_all(building, ignored);
    if (::mkdir(building.c_str(), 0755) != 0)
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "generating %s ...\n", root.c_str());
    char name[64];
    for (int top = 0; top < 100; ++top) {
        std::snprintf(name, sizeof name, "/d%02d", top);
        const std::string topFolder = building + name;
        ::mkdir(topFolder.c_str(), 0755);
        for (int sub = 0; sub < 10; ++sub) {
            std::snprintf(name, sizeof name, "/s%d", sub);
            const std::string subFolder = topFolder + name;
            ::mkdir(subFolder.c_str(), 0755);
            for (int file = 0; file < 100; ++file) {
                std::snprintf(name, sizeof name, "/file%03d.txt", file);
                const int fd = ::open((subFolder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    return false;
                ::close(fd);
            }
        }
    }
    return ::rename(building.c_str(), root.c_str()) == 0;
}

// Best of several runs, so the number compares a warm cache with a warm cache.
double BestWalkSeconds(const std::u16string& root, std::size_t& found)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        std::vector<std::u16string> collected;
        const auto start = Clock::now();
        AddAllFilesInDir(root, true, collected);
        best = std::min(best, SecondsSince(start));
        found = collected.size();
    }
    return best;
}

void Walk(const std::string& root)
{
    const std::u16string folder = FromNativePath(root);
    std::size_t found = 0;
    const double walk = BestWalkSeconds(folder, found);
    ListWindow window;
    const auto start = Clock::now();
    AddFolderFiles(window, window, folder, true);
    const double add = SecondsSince(start);
    std::printf("\n%-40s %10s %10s\n", "folder add of the generated tree", "files", "s");
    std::printf("%-40s %10zu %10.3f\n", "AddAllFilesInDir (walk only, best of 5)", found, walk);
    std::printf("%-40s %10zu %10.3f\n", "AddFolderFiles (walk + AddPath)", window.FileCount(), add);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string defaultTree = "/tmp/sorvane-bench-tree";
    if (argc == 3 && std::strcmp(argv[1], "--make-tree") == 0)
        return MakeTree(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--walk-only") == 0) {
        std::size_t found = 0;
        const double seconds = BestWalkSeconds(FromNativePath(argv[2]), found);
        std::printf("%.3f %zu\n", seconds * 1000.0, found);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--make-tree DIR | --walk-only DIR]\n", argv[0]);
        return 2;
    }
    ListGrowth();
    if (!MakeTree(defaultTree)) {
        std::fprintf(stderr, "cannot generate %s\n", defaultTree.c_str());
        return 1;
    }
    Walk(defaultTree);
    return 0;
}
