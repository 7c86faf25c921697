#include <filesystem>

#include <gtest/gtest.h>

#include "host/packaged_content.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

// The built host, its tests and an installed host all look beside their program for
// share/kestro/packaged; the build tree holds a copy of the checkout's packaged files there.
TEST(PackagedContent, TheDefaultIsTheInstalledShareFolderAndHoldsEveryPackagedFile) {
    const fs::path packaged = host::InstalledPackagedDirectory();
    EXPECT_EQ(packaged.filename(), "packaged");
    EXPECT_EQ(packaged.parent_path().filename(), "kestro");
    EXPECT_EQ(packaged.parent_path().parent_path().filename(), "share");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KESTRO_SOURCE_DIR) / "content/packaged")) {
        ++files;
        EXPECT_TRUE(fs::exists(packaged / entry.path().filename()))
            << entry.path().filename() << " not in " << packaged;
    }
    EXPECT_GT(files, 0);
}

}  // namespace

}  // namespace kestro::test
