/*
 * Checks that packaged files are read by paths relative to the package folder and that nothing
 * outside that folder can be reached. SetUp lays out one clip inside the package and one text file
 * beside it, and the tests compare Read, its error text and Exists for the same names.
 */
#include "kestro/backends/desktop/directory_packaged_files.h"

#include <gtest/gtest.h>

#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {
namespace {

class DirectoryPackagedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::CreateDirectories(temp.path() / "package" / "clips", &error)) << error;
        ASSERT_TRUE(
            platform::WriteTextFileAtomic(temp.path() / "package" / "clips" / "intro.mp4", "clip bytes", &error))
            << error;
        ASSERT_TRUE(platform::WriteTextFileAtomic(temp.path() / "outside.txt", "not packaged", &error)) << error;
    }
    TempDir temp;
    // Has to stay below temp, whose path it is built from. The package folder itself is made only
    // later, in SetUp, so construction must not depend on its existence.
    backends::desktop::DirectoryPackagedFiles files{temp.path() / "package"};
};

TEST_F(DirectoryPackagedFilesTest, ReadsAFileByItsPathInsideThePackage) {
    for (const char* name : {"clips/intro.mp4", "./clips//intro.mp4"}) {
        std::string error;
        const auto bytes = files.Read(name, &error);
        ASSERT_TRUE(bytes) << name << ": " << error;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "clip bytes") << name;
        EXPECT_TRUE(files.Exists(name)) << name;
    }
}

TEST_F(DirectoryPackagedFilesTest, RefusesEveryPathThatLeavesThePackage) {
    const std::string absolute = (temp.path() / "outside.txt").string();
    // The file outside does exist, so a refusal cannot be mistaken for a missing file. The second
    // name starts inside the package and leaves it only once the dots are resolved.
    for (const std::string& name : {std::string("../outside.txt"), std::string("clips/../../outside.txt"), absolute,
                                    std::string(""), std::string(".")}) {
        std::string error;
        EXPECT_FALSE(files.Read(name, &error)) << name;
        EXPECT_EQ(error, "packaged file path '" + name + "' leaves the package");
        EXPECT_FALSE(files.Exists(name)) << name;
    }
}

TEST_F(DirectoryPackagedFilesTest, AMissingFileIsAnErrorNamingIt) {
    std::string error;
    EXPECT_FALSE(files.Read("clips/missing.mp4", &error));
    EXPECT_NE(error.find("missing.mp4"), std::string::npos) << error;
    EXPECT_FALSE(files.Exists("clips/missing.mp4"));
    // A folder inside the package does not count as a packaged file.
    EXPECT_FALSE(files.Exists("clips"));
}

}  // namespace
}  // namespace kestro::test
