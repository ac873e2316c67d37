/*
 * Checks that the application's identity (company, product, version, and a title joining company
 * and product with " - ") comes from the built command-line program's own version data. It also
 * checks that a failed read throws Error and leaves every field empty, and that --version prints
 * the title and version.
 */
#include "identity/identity.h"

#include "text/error.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(ReadAppIdentity, TakesNamesAndVersionFromTheExecutable)
{
    AppIdentity identity;
    ReadAppIdentity(FromNativePath(SORVANE_CLI), identity);
    EXPECT_EQ(identity.CompanyName, u"ZANDREL");
    EXPECT_EQ(identity.ProductName, u"Sorvane");
    EXPECT_EQ(identity.Version, u"2.3");
    EXPECT_EQ(identity.Title, u"ZANDREL - Sorvane");
}

TEST(ReadAppIdentity, AFailureLeavesEveryValueEmpty)
{
    testing::TempDir dir;
    // A file of plain text is no executable, so the read must throw, and no field may hold a value
    // afterwards.
    dir.Write("program", "not an executable");
    AppIdentity identity;
    EXPECT_THROW(ReadAppIdentity(dir.u16("program"), identity), Error);
    EXPECT_TRUE(identity.CompanyName.empty());
    EXPECT_TRUE(identity.ProductName.empty());
    EXPECT_TRUE(identity.Version.empty());
    EXPECT_TRUE(identity.Title.empty());
}

TEST(SorvaneCli, VersionOptionPrintsTitleAndVersion)
{
    const testing::RunResult run = testing::RunProgram(SORVANE_CLI, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("ZANDREL - Sorvane"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2.3"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace sorvane
