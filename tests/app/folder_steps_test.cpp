#include "app/folder_steps.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The name a step lands on, "-" at an end, "!" for a failure.
std::string step_name(const fs::path& from, FolderStep step) {
    const auto found = step_in_folder(from, step);
    if (!found) return "!";
    if (!found.value()) return "-";
    return platform::path_display_text(found.value()->filename());
}

class FolderStepsTest : public testing::Test {
protected:
    FolderStepsTest() {
        // What the viewer shows by name, and what it does not: a file of unknown extension
        // (even one whose content would sniff as a picture), a name without one, a folder named
        // like a picture.
        for (const char* name : {"b10.png", "b2.png", "B3.JPG", "notes.txt", "写真２.jpg", "写真１０.jpg", "z.md", ".env"})
            folder_.write(name, "x");
        folder_.write("photo.dat", "\x89PNG\r\n\x1a\n");
        folder_.write("Makefile", "all:");
        fs::create_directory(folder_ / "sub.png");
    }

    TempFolder folder_{"folder-steps"};
};

}  // namespace

TEST_F(FolderStepsTest, StepsThroughTheFilesShownByNameInNaturalOrder) {
    // The whole order: .env, b2.png, B3.JPG, b10.png, notes.txt, z.md, 写真２.jpg, 写真１０.jpg.
    struct Case {
        const char* from;
        FolderStep step;
        const char* to;
    };
    const Case CASES[] = {
        {".env", FolderStep::Next, "b2.png"},
        {"b2.png", FolderStep::Next, "B3.JPG"},
        {"B3.JPG", FolderStep::Next, "b10.png"},
        {"b10.png", FolderStep::Next, "notes.txt"},
        {"notes.txt", FolderStep::Next, "z.md"},
        {"z.md", FolderStep::Next, "写真２.jpg"},
        {"写真２.jpg", FolderStep::Next, "写真１０.jpg"},
        {"写真１０.jpg", FolderStep::Next, "-"},
        {"写真１０.jpg", FolderStep::Previous, "写真２.jpg"},
        {"b10.png", FolderStep::Previous, "B3.JPG"},
        {"b2.png", FolderStep::Previous, ".env"},
        {".env", FolderStep::Previous, "-"},
        // Not in the list: a name that is gone, one of another kind, the folder named like a picture.
        {"b5.png", FolderStep::Next, "b10.png"},
        {"b5.png", FolderStep::Previous, "B3.JPG"},
        {"photo.dat", FolderStep::Next, "z.md"},
        {"photo.dat", FolderStep::Previous, "notes.txt"},
        {"Makefile", FolderStep::Next, "notes.txt"},
        {"sub.png", FolderStep::Previous, "notes.txt"},
        {"a.txt", FolderStep::Previous, ".env"},
        {"zz.txt", FolderStep::Next, "写真２.jpg"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.from) + (c.step == FolderStep::Next ? " next" : " previous"));
        EXPECT_EQ(step_name(folder_ / c.from, c.step), c.to);
    }
}

// The folder is read at each step: a file added since is there, a removed one is skipped.
TEST_F(FolderStepsTest, ReadsTheFolderAfreshAtEachStep) {
    EXPECT_EQ(step_name(folder_ / "b2.png", FolderStep::Next), "B3.JPG");
    folder_.write("b2a.png", "x");
    fs::remove(folder_ / "B3.JPG");
    EXPECT_EQ(step_name(folder_ / "b2.png", FolderStep::Next), "b2a.png");
    fs::remove(folder_ / "b2a.png");
    EXPECT_EQ(step_name(folder_ / "b2.png", FolderStep::Next), "b10.png");
}

TEST_F(FolderStepsTest, KeepsTheFormOfThePathItStartsFrom) {
    const auto found = step_in_folder(folder_ / "b2.png", FolderStep::Next);
    ASSERT_TRUE(found && found.value());
    EXPECT_EQ(*found.value(), folder_ / "B3.JPG");
}

TEST_F(FolderStepsTest, AFolderThatCannotBeReadIsAFailure) {
    for (const fs::path& from : {folder_ / "gone" / "a.png", folder_ / "notes.txt" / "a.png"}) {
        SCOPED_TRACE(from.string());
        const auto found = step_in_folder(from, FolderStep::Next);
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().find("(os error "), std::string::npos) << found.error();
    }
    // A path without a file name has no folder to step in.
    const auto rootless = step_in_folder(fs::path(), FolderStep::Next);
    ASSERT_TRUE(rootless);
    EXPECT_FALSE(rootless.value().has_value());
}
