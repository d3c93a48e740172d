#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/utf8.h"

// The system's own message, without its line break, then the code: "{message} (os error {code})".
TEST(OsErrorTextWin32, SystemMessageThenTheCode) {
    const int CODES[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                         ERROR_DISK_FULL};
    std::vector<std::string> messages;
    for (const int code : CODES) {
        SCOPED_TRACE(code);
        const std::string text = platform::os_error_text(code);
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        const std::string message = text.substr(0, text.size() - suffix.size());
        EXPECT_TRUE(utf8::is_valid(message));
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        EXPECT_NE(message.back(), ' ');
        EXPECT_NE(message, "Unknown error");
        messages.push_back(message);
    }
    // Each code has its own message.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(std::unique(messages.begin(), messages.end()), messages.end());
    // A code the system has no message for still says which it was.
    EXPECT_EQ(platform::os_error_text(0x20000001), "Unknown error (os error 536870913)");
}

// Errors the C and C++ libraries give as errno values read as the system error they stand for.
TEST(OsErrorTextWin32, ErrnoValuesReadAsTheirSystemErrors) {
    struct Case {
        int error;
        int code;
    };
    const Case CASES[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {EISDIR, ERROR_ACCESS_DENIED}, {EACCES, ERROR_ACCESS_DENIED},
        {EFBIG, ERROR_FILE_TOO_LARGE},  {ENOSPC, ERROR_DISK_FULL},     {ENOTDIR, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(platform::errno_text(c.error), platform::os_error_text(c.code));
        EXPECT_EQ(platform::error_code_text(std::make_error_code(static_cast<std::errc>(c.error))),
                  platform::os_error_text(c.code));
    }
    // A code of the system's own stays as it is.
    EXPECT_EQ(platform::error_code_text(std::error_code(ERROR_SHARING_VIOLATION, std::system_category())),
              platform::os_error_text(ERROR_SHARING_VIOLATION));
}
