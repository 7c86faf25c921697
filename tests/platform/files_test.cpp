/*
 * Tests the file helpers on real temporary directories: atomic writing, reading, existence,
 * deletion, resolving a relative path inside a root, and clearing leftover temporaries. The write
 * tests force a failure at one stage each (creating the temporary, filling it, renaming it) and
 * then check that the old content is intact and that nothing extra lies in the directory. Two
 * guard classes bring about those failures by changing the state of the thread or process, and
 * undo it when their block ends.
 */
#include "kestro/platform/storage/files.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using kestro::test::TempDir;

// Sorted because directory_iterator gives no fixed order. Hidden names are listed too, so a
// forgotten temporary file shows up in the comparisons.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An unreadable file gives a marker text, so a failed read shows as a mismatch and is not confused
// with an empty file.
std::string Read(const fs::path& file) { return platform::ReadTextFile(file).value_or("<unreadable>"); }

// Root ignores directory permissions; take that power away from this thread while it lives.
class WithoutPermissionOverride {
public:
    // Pid 0 in the header means the calling thread. Version 3 of the call uses two data blocks,
    // and the three capabilities cleared here all have numbers below 32, so only the first block
    // changes. Only the effective set is reduced: the permitted set stays, which lets the
    // destructor raise them again.
    WithoutPermissionOverride() {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &header_, saved_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

// Makes any write past `bytes` fail with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process, so it is ignored before the limit is lowered; the
        // write then returns an error instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. An unprivileged process can raise it again up to the
        // hard limit, which the destructor relies on.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in reverse order, so the low limit is never in force with the old signal handling
        // back.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(WriteFileAtomic, WritesAndReplacesLeavingNoTemporaryFiles) {
    TempDir dir;
    const auto file = dir.path() / "crc";
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, "first"));
    EXPECT_EQ(Read(file), "first");
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, "second, longer"));
    EXPECT_EQ(Read(file), "second, longer");
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, ""));
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"crc"});
}

TEST(WriteFileAtomic, FailedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
    TempDir dir;
    const auto target = dir.path() / "busy";
    // A directory with something in it cannot be replaced by renaming a file onto it, so the write
    // fails at its last step, after the temporary exists.
    ASSERT_TRUE(platform::CreateDirectories(target));
    ASSERT_TRUE(platform::WriteTextFileAtomic(target / "inside", "kept"));
    std::string error;
    EXPECT_FALSE(platform::WriteTextFileAtomic(target, "new", &error));
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_EQ(Read(target / "inside"), "kept");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"busy"});
}

TEST(WriteFileAtomic, FailedWriteKeepsTheOldContentAndRemovesTheTemporaryFile) {
    TempDir dir;
    const auto file = dir.path() / "picture.png";
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, "old content"));
    std::string error;
    {
        // 64 KiB against a limit of 1024 bytes fails while the content is being written. The limit
        // covers the whole process, so the block ends before the checks.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(platform::WriteTextFileAtomic(file, std::string(64 * 1024, 'n'), &error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(file), "old content");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"picture.png"});
}

TEST(WriteFileAtomic, UnwritableOrMissingDirectoryFailsAndKeepsTheOldContent) {
    TempDir dir;
    const auto locked = dir.path() / "locked";
    ASSERT_TRUE(platform::CreateDirectories(locked));
    ASSERT_TRUE(platform::WriteTextFileAtomic(locked / "crc", "old"));
    // Without write permission the directory can still be entered and read, but no temporary file
    // can be created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    bool written = true;
    {
        WithoutPermissionOverride unprivileged;
        written = platform::WriteTextFileAtomic(locked / "crc", "new", &error);
    }
    // Write permission comes back so that the entries can be removed again when the test cleans
    // up.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(locked / "crc"), "old");
    EXPECT_EQ(Listing(locked), std::vector<std::string>{"crc"});

    error.clear();
    // The parent directory is not created on the way; a missing one is an error.
    EXPECT_FALSE(platform::WriteTextFileAtomic(dir.path() / "missing" / "crc", "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Files, ReadsWholeFilesAndReportsMissingOnes) {
    TempDir dir;
    // Zero bytes and a newline show that the content is neither cut at a terminator nor
    // translated.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xff, 0, 10};
    ASSERT_TRUE(platform::WriteFileAtomic(dir.path() / "blob", bytes));
    EXPECT_EQ(platform::ReadFileBytes(dir.path() / "blob"), bytes);

    std::string error;
    EXPECT_EQ(platform::ReadFileBytes(dir.path() / "absent", &error), std::nullopt);
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
    error.clear();
    // Reading a directory has to be an error, not an empty text.
    EXPECT_EQ(platform::ReadTextFile(dir.path(), &error), std::nullopt);
    EXPECT_FALSE(error.empty());
}

TEST(Files, ExistenceAndDeletionTellFilesFromDirectories) {
    TempDir dir;
    const auto tree = dir.path() / "headshots" / "https:" / "host";
    ASSERT_TRUE(platform::CreateDirectories(tree));
    // Creating a tree that already exists counts as success.
    ASSERT_TRUE(platform::CreateDirectories(tree));
    ASSERT_TRUE(platform::WriteTextFileAtomic(tree / "a.png", "x"));

    EXPECT_TRUE(platform::FileExists(tree / "a.png"));
    EXPECT_FALSE(platform::FileExists(tree));
    EXPECT_TRUE(platform::DirectoryExists(tree));
    EXPECT_FALSE(platform::DirectoryExists(tree / "a.png"));
    // A file in the middle of the path cannot be turned into a directory.
    EXPECT_FALSE(platform::CreateDirectories(tree / "a.png" / "sub"));

    // Each deletion refuses the other kind and leaves it in place; deleting something already gone
    // returns false as well.
    EXPECT_FALSE(platform::DeleteFile(tree));
    EXPECT_FALSE(platform::DeleteDirectory(tree / "a.png"));
    EXPECT_TRUE(platform::FileExists(tree / "a.png"));
    EXPECT_TRUE(platform::DeleteFile(tree / "a.png"));
    EXPECT_FALSE(platform::DeleteFile(tree / "a.png"));

    ASSERT_TRUE(platform::WriteTextFileAtomic(tree / "b.png", "x"));
    EXPECT_TRUE(platform::DeleteDirectory(dir.path() / "headshots"));
    EXPECT_FALSE(platform::DirectoryExists(dir.path() / "headshots"));
    EXPECT_FALSE(platform::DeleteDirectory(dir.path() / "headshots"));
}

// Any ".." component is refused, even in "a/../b", which would stay inside the root, while names
// that merely contain dots, such as "..x", pass. A backslash is an ordinary character here, so
// "..\\x" is one file name. Paths that name the root itself ("", ".", "./") are refused too.
TEST(ResolveInside, KeepsPathsInsideTheRoot) {
    const fs::path root = "/data/app";
    const struct {
        // A std::string, so that the last case keeps all 16 bytes: built from a plain literal it
        // would end at the NUL and look like a harmless "x.png".
        std::string relative;
        std::optional<fs::path> expected;
    } cases[] = {
        {"a/b", root / "a/b"},
        {"a//b", root / "a/b"},
        {"./a/./b/", root / "a/b"},
        {"screenshot.png", root / "screenshot.png"},
        {"headshots/https://cdn.example.com/img/x.png", root / "headshots/https:/cdn.example.com/img/x.png"},
        {"a\\b", root / "a\\b"},
        {"..\\x", root / "..\\x"},
        {"..x/y..", root / "..x/y.."},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a/../b", std::nullopt},
        {"a/..", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"//etc/passwd", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"./", std::nullopt},
        {std::string("x.png\0/../../etc", 16), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ResolveInside(root, c.relative), c.expected) << '"' << c.relative << '"';
    }
}

TEST(Files, LeftoverTemporariesOfAKilledWriterAreRemovedAndNothingElse) {
    TempDir dir;
    const auto nested = dir.path() / "headshots" / "https:" / "host";
    fs::create_directories(nested);
    const std::string image = "picture";
    ASSERT_TRUE(platform::WriteTextFileAtomic(nested / "a.png", image));
    // What a writer killed mid-write leaves: a hidden temporary named after its process.
    const auto leftover = nested / ".a.png.tmp-999999-1-1";
    ASSERT_TRUE(platform::WriteTextFileAtomic(leftover, "half"));
    // The same name pattern but with this process's own number, so it must survive.
    const auto ours = nested / (".b.png.tmp-" + std::to_string(::getpid()) + "-1-1");
    ASSERT_TRUE(platform::WriteTextFileAtomic(ours, "in progress"));
    // Hidden, but without the temporary pattern: a leading dot alone is no reason to delete.
    const auto ordinary = nested / ".hidden";
    ASSERT_TRUE(platform::WriteTextFileAtomic(ordinary, "kept"));

    // The leftover lies two directories below the one given, so the search has to descend. The
    // result is the number of files removed, and 0 for a missing directory.
    EXPECT_EQ(platform::RemoveLeftoverTemporaries(dir.path() / "headshots"), 1);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(ours)) << "a write of this process may still be going on";
    EXPECT_TRUE(fs::exists(ordinary));
    EXPECT_EQ(platform::ReadTextFile(nested / "a.png"), image);
    EXPECT_EQ(platform::RemoveLeftoverTemporaries(dir.path() / "missing"), 0);
}

}  // namespace

}  // namespace kestro::test
