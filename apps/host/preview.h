#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "host/preview_events.h"
#include "host/preview_frames.h"
#include "host/preview_input.h"
#include "host/preview_report.h"
#include "host/preview_source.h"
#include "host/preview_watch.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace kestro::host {

struct PreviewOptions {
    std::filesystem::path source;       // a content folder or a scenario file
    std::filesystem::path outDir;       // each launch's events.jsonl and files; data/ unless dataDir says
    std::filesystem::path dataDir;      // empty: a fresh directory inside outDir
    std::filesystem::path packagedDir;  // the module's packaged files; empty: the installed ones
    int port = 0;                       // the page's port on 127.0.0.1; 0: any free port
    // The content server's port; 0: the one kept for this source in the data directory, or any
    // free one the first time (or when the kept one is taken).
    int contentPort = 0;
    // Viewers watched at once, each with two streams (frames and events); a stream beyond them is
    // refused with a 503 that says so. Pages and input keep threads of their own.
    int viewers = 8;
    LaunchChoices choices;
    bool clearCache = false;  // each relaunch starts on an empty data directory
    int jpegQuality = 80;
    std::ostream* account = nullptr;
};

// The live preview: runs the module in real time on a thread of its own, drawn with OpenGL, and
// serves a page on 127.0.0.1 that shows the frames as they are drawn, streams the event log and
// the validator's report, and takes touches, keys and scenario actions. A change below the
// content folder (or to the scenario file) relaunches the module on it.
class Preview {
public:
    explicit Preview(PreviewOptions options);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Binds the page's port and makes the first launch; false with the reason otherwise.
    bool Start(std::string* error);
    int port() const { return port_; }
    std::string address() const;
    // Blocks until Stop, called from another thread, has stopped everything.
    void Wait();
    // Ends the launch (it writes its events and files), the watcher and the page's server.
    void Stop();

    FrameStream& frames() { return frames_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

private:
    class Live;
    void Serve();
    void RunLaunches();
    void RequestRelaunch();
    bool Stopping() const { return stopping_; }
    // Takes a stream's place, or false (and the refusal sent) when every place is taken.
    bool TakeStream(httplib::Response& res);

    PreviewOptions options_;
    std::filesystem::path dataDir_;
    FrameStream frames_;
    EventStream events_;
    PreviewInput input_;
    ValidationReports reports_;
    std::unique_ptr<ContentWatcher> watcher_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread serverThread_;
    std::thread runner_;

    std::mutex stopMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> relaunch_{false};
    std::atomic<int> streams_{0};
    LaunchChoices choices_;
    bool clearCache_ = false;
    int launches_ = 0;
    int launchHeight_ = 0;  // the running launch's screen height: touches count from its bottom
    int contentPort_ = 0;
    std::string status_;
    std::string controls_ = "[]";
};

}  // namespace kestro::host
