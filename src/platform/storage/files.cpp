/*
 * Reads and writes whole files and manages directories, handing failures back as return values,
 * with a message where the caller passes an error string. An atomic write follows a fixed
 * sequence: fill a temporary file beside the target, flush it, close it, rename it over the
 * target, then flush the directory. The temporaries' names carry a marker and the process id, by
 * which a later clean-up tells other processes' leftovers from files this process may still be
 * writing. ResolveInside works on the path's text alone and does not touch the disk.
 */
#include "kestro/platform/storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace kestro::platform {
namespace {

namespace fs = std::filesystem;

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

std::string Describe(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now so that a failing close (a deferred write error) can be reported.
    int Close() {
        const int result = ::close(fd_);
        // Cleared even when close fails, so the destructor cannot close the number again after it
        // may have been given to another file.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop goes on from where it stopped: of 10 bytes
// with 6 taken, the next call offers the last 4. An interrupted call is repeated; empty input
// succeeds without a call.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::string_view kTempMarker = ".tmp-";

std::string TempSuffix() {
    // The counter separates writes within one run, across threads too; the process id separates
    // processes running together, and the seed separates runs that happen to get the same id.
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return std::string(kTempMarker) + std::to_string(::getpid()) + "-" + std::to_string(seed) + "-" +
           std::to_string(++counter);
}

// Creates a fresh file beside the target; O_EXCL makes the name ours alone.
int CreateTempFile(const fs::path& target, fs::path& tempPath) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = ".";
        name += target.filename().string();
        name += TempSuffix();
        // For target "data/a.json" this gives "data/.a.json.tmp-<pid>-<seed>-1". It must share the
        // target's directory, since rename cannot move a file between file systems.
        tempPath = target.parent_path() / name;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error returns -1 with errno
        // intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A rename changes the directory's entries, so it is sure to outlast a power cut only once the
// directory itself has been flushed.
bool SyncDirectory(const fs::path& directory) {
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.get()) == 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::string* error) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        SetError(error, Describe("cannot open", path, errno));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    // The size is only a hint to save reallocations. The loop below reads until end of file, so a
    // file that grows, or reports size 0, still comes whole.
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, Describe("cannot read", path, errno));
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::optional<std::string> ReadTextFile(const fs::path& path, std::string* error) {
    auto bytes = ReadFileBytes(path, error);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    // A bare name such as "a.json" becomes "./a.json", so that parent_path() is never empty when
    // the directory is opened for flushing.
    const fs::path target = path.has_parent_path() ? path : fs::path(".") / path;
    if (!target.has_filename()) {
        SetError(error, "cannot write " + path.string() + ": not a file name");
        return false;
    }
    fs::path tempPath;
    FileDescriptor temp(CreateTempFile(target, tempPath));
    if (!temp.valid()) {
        SetError(error, Describe("cannot create a temporary file for", path, errno));
        return false;
    }
    const auto fail = [&](const std::string& what) {
        // Saved first, because close and unlink may overwrite errno before the message is built.
        const int err = errno;
        if (temp.valid()) temp.Close();
        ::unlink(tempPath.c_str());
        SetError(error, Describe(what, path, err));
        return false;
    };
    if (!WriteAll(temp.get(), bytes)) return fail("cannot write");
    // The flush has to come before the rename; otherwise a crash could leave the new name pointing
    // at content that never reached the disk.
    if (::fsync(temp.get()) != 0) return fail("cannot flush");
    if (temp.Close() != 0) return fail("cannot close");
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return fail("cannot replace");
    // False here does not mean the old content remains: the target already holds the new bytes,
    // and only their durability is in doubt.
    if (!SyncDirectory(target.parent_path())) {
        SetError(error, Describe("replaced but could not flush the directory of", path, errno));
        return false;
    }
    return true;
}

bool WriteTextFileAtomic(const fs::path& path, std::string_view text, std::string* error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return WriteFileAtomic(path, std::span<const std::uint8_t>(data, text.size()), error);
}

bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool CreateDirectories(const fs::path& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by the outcome rather than by ec, so a directory that already exists, or that another
    // process made meanwhile, counts as success.
    if (DirectoryExists(path)) return true;
    SetError(error, "cannot create directory " + path.string() + ": " + (ec ? ec.message() : "a file is in the way"));
    return false;
}

bool DeleteFile(const fs::path& path) {
    if (!FileExists(path)) return false;
    std::error_code ec;
    return fs::remove(path, ec);
}

bool DeleteDirectory(const fs::path& path) {
    if (!DirectoryExists(path)) return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

std::optional<fs::path> ResolveInside(const fs::path& root, std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path given{std::string(relative)};
    if (given.is_absolute() || given.has_root_name() || given.has_root_directory()) return std::nullopt;
    fs::path cleaned;
    for (const auto& segment : given) {
        const auto& name = segment.native();
        if (name.empty() || name == ".") continue;
        // Any ".." is refused, even where the path would end up inside: "a/../b" gives nothing,
        // while "a//./b" gives root/a/b.
        if (name == "..") return std::nullopt;
        cleaned /= segment;
    }
    if (cleaned.empty()) return std::nullopt;
    return root / cleaned;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    // The closing dash keeps process 12 from taking the files of process 123 for its own.
    const std::string ownMarker = std::string(kTempMarker) + std::to_string(::getpid()) + "-";
    // Collected first and removed after the walk, so the tree does not change under the iterator.
    // An error ends the walk early, but what was found by then is still removed.
    std::vector<fs::path> leftovers;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".") || name.find(kTempMarker) == std::string::npos) continue;
        if (name.find(ownMarker) != std::string::npos || !it->is_regular_file(ec)) continue;
        leftovers.push_back(it->path());
    }
    int removed = 0;
    for (const auto& path : leftovers) removed += fs::remove(path, ec) ? 1 : 0;
    return removed;
}

}  // namespace kestro::platform
