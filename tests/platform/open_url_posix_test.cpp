/*
 * Runs open_url with a PATH the tests control, so the launcher it finds is either a script written
 * here or nothing at all. The script leaves its argument count and arguments in a file, which the
 * test polls for because a detached launcher may still be running when open_url returns. Both
 * tests put PATH back before any assertion can leave the function.
 */
#include "platform/open_url.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "temp_folder.h"

namespace {

// A stand-in xdg-open on PATH records its arguments: the URL must arrive as one argument,
// untouched by any shell, and nothing may be left to reap.
TEST(OpenUrl, StartsXdgOpenDetachedWithTheUrlAsOneArgument) {
    const TempFolder folder("open-url");
    const auto& dir = folder.path();
    const auto record = dir / "args";
    {
        std::ofstream script(dir / "xdg-open");
        // Written under a .tmp name and then moved, so the polling loop never reads half a record.
        // printf repeats its format for each argument, so a single argument abc gives "1|abc|".
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record.string() << ".tmp'\nmv '" << record.string() << ".tmp' '"
               << record.string() << "'\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    ::setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);

    const std::string url = "https://example.com/?q=a b;c='d'&e=$(touch pwned)";
    const Status refused = platform::open_url("file:///etc/passwd");
    const Status opened = platform::open_url(url);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(refused.ok());
    ASSERT_TRUE(opened.ok()) << opened.error();

    std::string recorded;
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream buffer;
        buffer << in.rdbuf();
        recorded = buffer.str();
        if (recorded.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(recorded, "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    // A shell running the $(touch pwned) part would create the file in its current directory, so
    // that is checked as well.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    int status = 0;
    // -1 means there is no child at all; 0 would mean one still running, and a positive value one
    // left unreaped until now.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of ours may be left";
}

TEST(OpenUrl, AMissingLauncherIsReported) {
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    ::setenv("PATH", "/nonexistent-brisklet", 1);
    const Status result = platform::open_url("https://example.com");
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(result.ok());
}

}  // namespace
