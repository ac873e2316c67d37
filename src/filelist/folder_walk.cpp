/*
 * Gathers, through a visitor that appends on every OnFile call from WalkDir, the reported file
 * paths into the caller's vector in the order the walk reports them.
 */
#include "filelist/folder_walk.h"

#include "files/dir_walk.h"

namespace sorvane {
namespace {

class Collector : public DirWalkVisitor {
public:
    explicit Collector(std::vector<std::u16string>& out) : out_(out) {}
    void OnFile(const DirWalkFile& file) override { out_.push_back(file.path()); }

private:
    std::vector<std::u16string>& out_;
};

}  // namespace

void AddAllFilesInDir(const std::u16string& dirName, bool withSubfolders,
                      std::vector<std::u16string>& collectedFiles)
{
    Collector collector(collectedFiles);
    WalkDir(dirName, withSubfolders, collector);
}

}  // namespace sorvane
