#include "document/load_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "detect/file_kind.h"
#include "headless/headless.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

// FIFOs, /dev/null and permission bits, with the POSIX error texts.

TEST(LoadDocument, BadPathsBecomeErrorDocuments) {
    TempFolder dir("load");
    RecordingTextureStore textures;
    fs::create_directory(dir.path() / "folder.txt");
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    const fs::path unreadable = dir.write("secret.txt", "x");
    dir.write("notes.txt", "x");
    dir.write("photo.png", "x");
    fs::permissions(unreadable, fs::perms::none);

    struct Case {
        fs::path path;
        std::string expected_message;
    };
    const std::string dir_text = dir.path().string();
    std::vector<Case> cases = {
        {dir.path() / "missing.txt", "No such file or directory (os error 2)"},
        {dir.path() / "folder.txt", "Is a directory (os error 21)"},
        {dir.path() / "folder", "非対応のファイル形式: " + dir_text + "/folder"},
        {dir.path() / "pipe", "非対応のファイル形式: " + dir_text + "/pipe"},
        {"/dev/null", "非対応のファイル形式: /dev/null"},
        {dir.path() / "missing.bin", "非対応のファイル形式: " + dir_text + "/missing.bin"},
        {dir.path() / "bad\xFF.bin", "非対応のファイル形式: " + dir_text + "/bad\xEF\xBF\xBD.bin"},
        // A trailing separator: the kind still comes from the name, the error from the system.
        {dir.path() / "notes.txt/", "Not a directory (os error 20)"},
        {dir.path() / "missing.txt/", "No such file or directory (os error 2)"},
        {dir.path() / "photo.png/", "Not a directory (os error 20)"},
    };
    if (geteuid() != 0) cases.push_back({unreadable, "Permission denied (os error 13)"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const Document document = load_document(c.path, textures);
        ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
        EXPECT_EQ(std::get<ErrorDoc>(document).message, c.expected_message);
    }

    // A FIFO with a text or table extension is refused without waiting for a writer.
    ASSERT_EQ(mkfifo((dir.path() / "pipe.csv").c_str(), 0600), 0);
    for (const char* name : {"pipe.txt", "pipe.csv"}) {
        SCOPED_TRACE(name);
        const Document fifo = load_document(dir.path() / name, textures);
        ASSERT_TRUE(std::holds_alternative<ErrorDoc>(fifo));
        EXPECT_EQ(std::get<ErrorDoc>(fifo).message, "Invalid argument (os error 22)");
    }
}

// POSIX file names are bytes: an extension that is not UTF-8 has no lower case.
TEST(DetectFileKind, AnExtensionThatIsNotUtf8IsNone) { EXPECT_FALSE(lowercase_extension("bad.\xFF\xFE").has_value()); }
