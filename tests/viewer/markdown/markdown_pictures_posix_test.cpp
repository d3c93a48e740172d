// A Markdown document may name any path as a picture: a FIFO, a device or a link to one is
// never opened for reading (which could block the window for ever) and shows a placeholder.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "markdown_picture_fixture.h"
#include "viewer/markdown/markdown_pictures.h"

namespace fs = std::filesystem;

TEST(MarkdownPicturesPosix, NothingButRegularFilesIsOpened) {
    const TempFolder dir("md-special");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.png", dir / "link.png");
    write_test_png(dir.path(), "real.png", 10, 10);
    fs::create_symlink(dir / "real.png", dir / "good-link.png");
    struct Case {
        const char* name;
        const char* reference;
        bool shown;
    };
    const Case CASES[] = {
        {"a FIFO", "![pipe](pipe.png)", false},
        {"a link to a FIFO", "![link](link.png)", false},
        {"a character device", "![zero](/dev/zero)", false},
        {"standard input", "![stdin](/dev/stdin)", false},
        {"a file of the system", "![passwd](/etc/passwd)", false},
        {"a link to a picture", "![good](good-link.png)", true},
    };
    std::string source;
    for (const Case& c : CASES) source += std::string(c.reference) + "\n\n";
    MarkdownScreen screen(source, dir.path());
    screen.settle();  // returns: nothing blocked on the FIFO or the devices
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        SCOPED_TRACE(CASES[i].name);
        EXPECT_EQ(screen.picture(i).state, CASES[i].shown ? PictureState::Shown : PictureState::Placeholder) << screen.picture(i).reason;
    }
}
