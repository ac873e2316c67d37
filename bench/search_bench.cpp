// The file searcher without its window: how long one search of a folder tree
// takes, for bench/search_vs_find.sh to set beside find(1).
//
//   search_bench --make-tree DIR [COUNT]   COUNT files (100,000 by default) in
//                                          folders of 100, one name in ten with an "x"
//   search_bench --search DIR FILTER [--sizes]
//                                          one search; prints milliseconds and rows
#include "text/text.h"
#include "search/file_searcher.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace sorvane;

// Counts rows and keeps nothing, so the figure is the walk's and not a window's.
class CountingWindow : public SearchWindow {
public:
    std::size_t rows = 0;
    std::size_t sizeChars = 0;
    void AddResultRow(const SearchResultRow& row) override
    {
        ++rows;
        sizeChars += row.sizeText.size();
    }
    int AddPicture(const SearchPicture&) override { return 0; }
    void SetStatusText(const std::u16string&) override {}
    void EndSearch() override {}
    void Beep() override {}
};

int MakeTree(const std::string& root, long count)
{
    struct stat st {};
    if (::stat((root + "/.complete").c_str(), &st) == 0)
        return 0;
    ::mkdir(root.c_str(), 0755);
    for (long i = 0; i < count; ++i) {
        const std::string outer = root + "/d" + std::to_string(i / 10000);
        const std::string folder = outer + "/e" + std::to_string(i / 100 % 100);
        if (i % 10000 == 0)
            ::mkdir(outer.c_str(), 0755);
        if (i % 100 == 0)
            ::mkdir(folder.c_str(), 0755);
        const std::string name = folder + "/n" + std::to_string(i) + (i % 10 == 3 ? "x" : "") + ".dat";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, i % 5000) != 0) {
            std::perror(name.c_str());
            return 1;
        }
        ::close(fd);
    }
    const int done = ::open((root + "/.complete").c_str(), O_WRONLY | O_CREAT, 0644);
    if (done >= 0)
        ::close(done);
    return 0;
}

int Search(const std::string& root, const std::string& filter, bool sizes)
{
    SearchOptions options;
    options.filterText = FromUtf8(filter);
    options.calculateSize = sizes;
    auto control = std::make_shared<SearchControl>();
    auto window = std::make_shared<CountingWindow>();
    const auto start = std::chrono::steady_clock::now();
    control->SearchStopwatch.Start();
    FileSearcher(FromNativePath(root), options, control, window).RunSearch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%lld %zu\n", static_cast<long long>(ms.count()), window->rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--make-tree") == 0)
        return MakeTree(argv[2], argc >= 4 ? std::atol(argv[3]) : 100000);
    if (argc >= 4 && std::strcmp(argv[1], "--search") == 0)
        return Search(argv[2], argv[3], argc >= 5 && std::strcmp(argv[4], "--sizes") == 0);
    std::fprintf(stderr, "usage: %s --make-tree DIR [COUNT] | --search DIR FILTER [--sizes]\n", argv[0]);
    return 2;
}
