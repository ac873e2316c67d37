// cmake --install puts every file where the program that reads it looks:
// the completions where bash-completion and zsh find them, the manual page
// where man finds it, the licence where the about window finds it, and a
// desktop file that desktop-file-validate accepts.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace sorvane {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::RunProgram;
using testing::TempDir;

TEST(Install, PutsEveryFileWhereItsReaderLooks)
{
    TempDir prefix;
    const auto install = RunProgram(SORVANE_CMAKE, {"--install", SORVANE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    for (const char* file :
         {"bin/sorvane-cli", "share/bash-completion/completions/sorvane-cli", "share/zsh/site-functions/_sorvane-cli",
          "share/man/man1/sorvane-cli.1", "share/doc/sorvane/license.txt", "share/doc/sorvane/README.md"})
        EXPECT_TRUE(Exists(prefix / file)) << file;
    EXPECT_FALSE(Exists(prefix / "bin/license.txt")) << "bin/ holds programs only";
    EXPECT_EQ(ReadBytes(prefix / "share/bash-completion/completions/sorvane-cli"),
              ReadBytes(std::string(SORVANE_SOURCE_DIR) + "/contrib/sorvane-cli.bash"));

    // man finds the page through the path of the installed program.
    const auto man = RunProgram("/usr/bin/man", {"-w", "sorvane-cli"},
                                {"PATH=" + prefix / "bin" + ":/usr/bin:/bin", "MANPATH=", "MANPAGER=cat"});
    EXPECT_EQ(man.exitCode, 0) << man.err;
    EXPECT_EQ(man.out, prefix / "share/man/man1/sorvane-cli.1\n");

    if (!SORVANE_WITH_UI)
        return;
    const std::string desktop = prefix / "share/applications/sorvane.desktop";
    ASSERT_TRUE(Exists(desktop));
    EXPECT_NE(ReadBytes(desktop).find("Exec=\"" + prefix / "bin/sorvane\"\n"), std::string::npos);
    EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/scalable/apps/sorvane.svg"));
    // The desktop program's own page, found the same way and rendered without a warning.
    const auto page = RunProgram("/usr/bin/man", {"-w", "sorvane"},
                                 {"PATH=" + prefix / "bin" + ":/usr/bin:/bin", "MANPATH=", "MANPAGER=cat"});
    EXPECT_EQ(page.out, prefix / "share/man/man1/sorvane.1\n") << page.err;
    const auto render = RunProgram("/usr/bin/groff", {"-man", "-Tascii", "-ww", "-P-c", "-P-b", "-P-u",
                                                      prefix / "share/man/man1/sorvane.1"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "") << "groff's warnings";
    EXPECT_NE(render.out.find("sorvane - replace a text in many files"), std::string::npos) << render.out;
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const auto valid = RunProgram("/usr/bin/desktop-file-validate", {desktop});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");
}

}  // namespace
}  // namespace sorvane
