// cmake --install puts every file where the program that reads it looks:
// the completions where bash-completion and zsh find them, the manual page
// where man finds it, the licence where the about window finds it, and a
// desktop file that desktop-file-validate accepts. The Debian package holds
// the same, at Debian's places, and its programs run from it.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
          "share/man/man1/sorvane-cli.1.gz", "share/doc/sorvane/license.txt", "share/doc/sorvane/README.md"})
        EXPECT_TRUE(Exists(prefix / file)) << file;
    EXPECT_FALSE(Exists(prefix / "bin/license.txt")) << "bin/ holds programs only";
    EXPECT_EQ(ReadBytes(prefix / "share/bash-completion/completions/sorvane-cli"),
              ReadBytes(std::string(SORVANE_SOURCE_DIR) + "/contrib/sorvane-cli.bash"));

    // man finds the page through the path of the installed program.
    const auto man = RunProgram("/usr/bin/man", {"-w", "sorvane-cli"},
                                {"PATH=" + prefix / "bin" + ":/usr/bin:/bin", "MANPATH=", "MANPAGER=cat"});
    EXPECT_EQ(man.exitCode, 0) << man.err;
    EXPECT_EQ(man.out, prefix / "share/man/man1/sorvane-cli.1.gz\n");

    if (!SORVANE_WITH_UI)
        return;
    const std::string desktop = prefix / "share/applications/sorvane.desktop";
    ASSERT_TRUE(Exists(desktop));
    EXPECT_NE(ReadBytes(desktop).find("Exec=\"" + prefix / "bin/sorvane\"\n"), std::string::npos);
    EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/scalable/apps/sorvane.svg"));
    // The desktop program's own page, found the same way and rendered without a warning.
    const auto page = RunProgram("/usr/bin/man", {"-w", "sorvane"},
                                 {"PATH=" + prefix / "bin" + ":/usr/bin:/bin", "MANPATH=", "MANPAGER=cat"});
    EXPECT_EQ(page.out, prefix / "share/man/man1/sorvane.1.gz\n") << page.err;
    const auto render =
        RunProgram("/bin/sh", {"-c", "zcat \"$0\" | groff -man -Tascii -ww -P-c -P-b -P-u", prefix / "share/man/man1/sorvane.1.gz"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "") << "groff's warnings";
    EXPECT_NE(render.out.find("sorvane - replace a text in many files"), std::string::npos) << render.out;
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const auto valid = RunProgram("/usr/bin/desktop-file-validate", {desktop});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");
}

bool Installed(const char* program)
{
    return ::access(program, X_OK) == 0;
}

// The package this build makes: built with cpack, unpacked into a scratch
// root, its programs run from there, and checked by lintian and appstreamcli
// where they are installed.
TEST(Package, BuildsUnpacksRunsAndPassesLintian)
{
    if (!Installed("/usr/bin/dpkg-deb"))
        GTEST_SKIP() << "dpkg-deb is not installed";
    TempDir out;
    const std::string cpack = (std::filesystem::path(SORVANE_CMAKE).parent_path() / "cpack").string();
    const auto made = RunProgram(cpack, {"--config", std::string(SORVANE_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB",
                                         "-B", out.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    std::string deb;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    ASSERT_NE(deb, "") << made.out;
    EXPECT_EQ(std::filesystem::path(deb).filename().string().rfind("sorvane_2.3_", 0), 0u) << deb;

    const auto fields = RunProgram("/usr/bin/dpkg-deb", {"-f", deb, "Package", "Version", "Depends", "Section"});
    EXPECT_NE(fields.out.find("Package: sorvane\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: 2.3\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libpcre2-16-0"), std::string::npos) << "dependencies read from the programs: " << fields.out;

    TempDir root;
    const auto unpacked = RunProgram("/usr/bin/dpkg-deb", {"-x", deb, root.path()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    std::vector<std::string> files = {"usr/bin/sorvane-cli",
                                      "usr/share/man/man1/sorvane-cli.1.gz",
                                      "usr/share/bash-completion/completions/sorvane-cli",
                                      "usr/share/zsh/vendor-completions/_sorvane-cli",
                                      "usr/share/doc/sorvane/copyright",
                                      "usr/share/doc/sorvane/changelog.gz",
                                      "usr/share/doc/sorvane/license.txt",
                                      "usr/share/doc/sorvane/README.md"};
    if (SORVANE_WITH_UI) {
        for (const char* file : {"usr/bin/sorvane", "usr/share/man/man1/sorvane.1.gz",
                                 "usr/share/applications/sorvane.desktop",
                                 "usr/share/icons/hicolor/scalable/apps/sorvane.svg",
                                 "usr/share/metainfo/com.zandrel.sorvane.metainfo.xml"})
            files.push_back(file);
    }
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(root / file)) << file;

    // Both programs start from the unpacked package, linked only against the system's libraries.
    std::vector<std::string> programs = {"sorvane-cli"};
    if (SORVANE_WITH_UI)
        programs.push_back("sorvane");
    for (const std::string& program : programs) {
        const auto version = RunProgram(root / ("usr/bin/" + program), {"--version"}, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(version.exitCode, 0) << program << ": " << version.err;
        EXPECT_EQ(version.out, "ZANDREL - Sorvane 2.3\n") << program;
    }
    if (SORVANE_WITH_UI) {
        EXPECT_NE(ReadBytes(root / "usr/share/applications/sorvane.desktop").find("Exec=\"/usr/bin/sorvane\"\n"),
                  std::string::npos);
    }

    if (SORVANE_WITH_UI && Installed("/usr/bin/appstreamcli")) {
        const auto valid = RunProgram("/usr/bin/appstreamcli",
                                      {"validate", "--no-net", "--pedantic",
                                       root / "usr/share/metainfo/com.zandrel.sorvane.metainfo.xml"});
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
        EXPECT_NE(valid.out.find("Validation was successful."), std::string::npos) << valid.out;
        EXPECT_EQ(valid.out.find("pedantic"), std::string::npos) << valid.out;
    }
    if (!Installed("/usr/bin/lintian"))
        GTEST_SKIP() << "lintian is not installed";
    // No error and no warning. The notes lintian still gives are named here:
    // the licence beside the copyright file is the one the about window shows.
    const auto lint = RunProgram("/usr/bin/lintian", {"--fail-on", "error,warning", "--suppress-tags",
                                                      "extra-license-file", deb});
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    for (const char* level : {"E: ", "W: "})
        EXPECT_EQ(lint.out.find(level), std::string::npos) << lint.out;
}

}  // namespace
}  // namespace sorvane
