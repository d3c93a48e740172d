/*
 * Pins down which strings is_openable_url accepts, as a table of links and verdicts.
 */
#include "platform/open_url.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenUrl, OnlyWebAndMailLinksAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case CASES[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\notepad.exe", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"https://example.com/\nsecond", false},
        {"vscode://open?x", false},
        {"", false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(platform::is_openable_url(c.url), c.openable);
    }
}

}  // namespace
