#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestro::host {

// A stamp of every file below the paths (each file's name, size and time of change): it differs
// as soon as a file is added, removed or rewritten.
std::string ContentStamp(const std::vector<std::filesystem::path>& paths);

// Looks at the paths every interval on a thread of its own and calls `changed` (on that thread)
// with the new stamp once a change has settled: two looks in a row agree.
class ContentWatcher {
public:
    ContentWatcher(std::vector<std::filesystem::path> paths, std::chrono::milliseconds interval,
                   std::function<void(const std::string&)> changed);
    ~ContentWatcher();
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    std::string stamp();

private:
    void Watch();

    const std::vector<std::filesystem::path> paths_;
    const std::chrono::milliseconds interval_;
    const std::function<void(const std::string&)> changed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string stamp_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestro::host
