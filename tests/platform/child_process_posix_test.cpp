#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

// Children ended with their objects are not waited for there (a large one takes the system a
// while to tear down), yet none is left behind: once the platform layer has reaped them, this
// process has no child at all, running or zombie.
TEST(ChildProcess, EndedChildrenAreReapedWithoutBeingWaitedFor) {
    std::vector<platform::ChildProcess> children;
    for (int i = 0; i < 8; ++i) {
        auto started = platform::start_child_process("/bin/cat", "BRISKLET_TEST_CHILD=1", 0);
        ASSERT_TRUE(started) << started.error();
        children.push_back(std::move(started.value()));
    }
    const char line[] = "still here\n";
    ASSERT_TRUE(children.front().write_all(line, sizeof line - 1));
    char echoed[sizeof line] = {};
    auto got = children.front().read_some(echoed, sizeof echoed);
    ASSERT_TRUE(got);
    EXPECT_GT(got.value(), 0u) << "the child runs until its object goes";

    children.clear();
    platform::wait_for_ended_children();
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child was left behind";
}
