// A replacement that grows without end (x* replaced by the whole text so
// far) must fail its text within moments and small memory, with words, not
// by running the machine out of memory.
#include "engine/replace.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>

namespace sorvane {
namespace {

TEST(ResultLimit, RunawayReplacementFailsInsideASmallAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for the program and a few hundred MB of text, not for more.
        const rlimit limit{768u << 20, 768u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            Replacer(u"x*", u"$_", MatchOptions{true, false, false}).ApplyIfFound(u"abcdefghijklmnopqrstuvwxyz");
            ::_exit(1);
        } catch (const Error&) {
            ::_exit(0);
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: out of memory, 3: another failure";
}

}  // namespace
}  // namespace sorvane
