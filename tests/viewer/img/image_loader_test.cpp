#include "viewer/img/image_loader.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "document/document.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "temp_folder.h"

// A folder under an image's name is refused with the system's reason (POSIX: "is a
// directory", Windows: "access denied").
TEST(ImageLoader, AFolderGivesTheSystemsReason) {
    const TempFolder dir("img-folder");
    std::filesystem::create_directories(dir / "folder.png");
    RecordingTextureStore store;
    const Document document = document_from(load_image_document(dir / "folder.png", store));
    ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
    EXPECT_NE(std::get<ErrorDoc>(document).message.find(platform::errno_text(EISDIR)), std::string::npos)
        << std::get<ErrorDoc>(document).message;
    EXPECT_TRUE(store.uploads.empty());
}
