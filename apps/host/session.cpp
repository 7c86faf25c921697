/*
 * Runs a whole scenario in one call, from starting a content server to writing the files the run
 * leaves. RunScenario prepares the directories, server, settings and key-value store first,
 * because the platform and module built afterwards depend on them. Its loop then advances the
 * engine by a fixed step, applying due events before each frame and letting the observer record
 * after it. Setup errors return at once with an error text, while problems in writing or copying
 * the output are collected so that the remaining files still get written.
 */
#include "host/session.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "content_server/content_server.h"
#include "host/account.h"
#include "host/frame_pace.h"
#include "host/frame_timing.h"
#include "host/observer.h"
#include "host/packaged_content.h"
#include "host/scenario_actions.h"
#include "host/served_digests.h"
#include "host/timeline_svg.h"
#include "host/touch_report.h"
#include "host/trusted_ca.h"
#include "kestro/backends/desktop/desktop_platform.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/tracking/camera_feed_tracker.h"
#include "kestro/platform/engine/background_jobs.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/platform/storage/files.h"
#include "kestro/shell/module/module.h"
#include "kestro/shell/module/scene_registry.h"

namespace kestro::host {
namespace {

std::string ReplaceServer(std::string text, const std::string& base) {
    const std::string token = "${server}";
    // The search resumes behind the inserted text, so a base that itself contained the token could
    // not make this loop forever.
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + base.size()))
        text.replace(pos, token.size(), base);
    return text;
}

// The same bytes for the same path on every run, so a fault case repeats exactly.
std::string GarbageBytes(const std::string& path, std::size_t size) {
    std::seed_seq seed(path.begin(), path.end());
    // The C++ standard fixes the output of both seed_seq and mt19937, so the bytes match across
    // platforms too, which the standard distributions would not promise.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The crc of the configuration the launch keys name, when it is one of the content folder's files.
std::string LaunchCrc(const Scenario& scenario) {
    const auto key = scenario.launchKeys.find("kestro_config");
    const auto* address = key == scenario.launchKeys.end() ? nullptr : std::get_if<std::string>(&key->second);
    constexpr std::string_view kServer = "${server}/";
    // An integer value, or an address that does not start at the run's own server, gives "", and
    // NoteServedPictures then checks nothing.
    if (!address || !address->starts_with(kServer)) return {};
    const auto file = platform::ResolveInside(scenario.content, std::string_view(*address).substr(kServer.size()));
    const auto text = file ? platform::ReadTextFile(*file) : std::nullopt;
    return text ? DocumentCrc(*text) : std::string();
}

void ServeContent(kestro::content::ContentServer& server, const Scenario& scenario) {
    server.ServeDirectory("/", scenario.content);
    for (const auto& [path, rule] : scenario.server) {
        kestro::content::Response response;
        response.delayMs = rule.delayMs;
        response.cutOff = rule.cutOff;
        response.neverAnswer = rule.neverAnswer;
        response.generatedBytes = static_cast<std::size_t>(rule.bodyBytes);
        // A rule's path is an address path ("/portal/config.json"); the file lies below content.
        const std::string_view relative = std::string_view(path).substr(path.starts_with('/') ? 1 : 0);
        const auto file = platform::ResolveInside(scenario.content, relative);
        const auto body = file ? platform::ReadFileBytes(*file) : std::nullopt;
        std::optional<std::string> content;
        // Garbage takes the size of the real file, or 1024 bytes when that is missing or empty. A
        // real body has its "${server}" tokens replaced, as the base address is known only once
        // the server runs.
        if (rule.garbage) content = GarbageBytes(path, body && !body->empty() ? body->size() : 1024);
        else if (body) content = ReplaceServer(std::string(body->begin(), body->end()), server.baseUrl());
        // An explicit status wins over what is on disk. With 503 the body stays empty even if the
        // file exists; with 200 and no file the answer is an empty body, not a 404. Only a rule
        // without a status falls back to 404, and a garbage rule never does, since it has content.
        if (rule.status != 0) {
            response.status = rule.status;
            if (rule.status < 400) response.body = content.value_or("");
        } else if (content) {
            response.body = *content;
        } else {
            response.status = 404;
        }
        response.contentType = path.ends_with(".json") ? "application/json" : "application/octet-stream";
        server.Serve(path, response);
    }
}

}  // namespace

RunResult RunScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        result.error = "cannot create the output directory " + options.outDir.string() + ": " + ec.message();
        return result;
    }
    const auto dataDir = options.dataDir.empty() ? options.outDir / "data" : options.dataDir;
    // The default data directory is emptied so that nothing stored by an earlier run leaks into
    // this one. A directory named by the caller is kept as it is, which lets a cache survive
    // between runs.
    if (options.dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        result.error = "cannot create the data directory " + dataDir.string() + ": " + ec.message();
        return result;
    }

    kestro::content::ContentServer::Options serverOptions;
    serverOptions.port = options.port;
    std::unique_ptr<kestro::content::ContentServer> started;
    // The server's constructor reports failure by throwing; callers of RunScenario get it as
    // result.error instead.
    try {
        started = std::make_unique<kestro::content::ContentServer>(serverOptions);
    } catch (const std::exception& e) {
        result.error = std::string("cannot start the content server: ") + e.what();
        return result;
    }
    kestro::content::ContentServer& server = *started;
    // Read back from the server, because options.port may be 0 and then does not name the real
    // port.
    result.port = server.port();
    ServeContent(server, scenario);
    const std::string base = server.baseUrl();
    Account account(options.account);
    account.Note("Content server " + base + " serving " + scenario.content.string());
    if (options.live) options.live->Started(result.port);

    auto& settings = engine::Settings::Current();
    // Current() hands out shared settings, so what an earlier run set has to go first. The
    // environment is loaded next and the scenario's values are set last, in that order so that
    // Clear cannot wipe them and the scenario has the final say over the environment.
    settings.Clear();
    settings.LoadEnvironment();
    for (const auto& [name, value] : scenario.settings) settings.Set(name, ReplaceServer(value, base));
    // Without the run's CA the module trusts only the system store (and the author's bundle),
    // which never signed it.
    std::string caNote;
    // This has to follow the settings above, since a CA bundle named by the environment or the
    // scenario is passed in here. The resulting file then takes that setting's place and is also
    // given to the platform below.
    const std::string caFile = TrustedCaBundle(scenario.untrustedCa ? std::filesystem::path() : server.caFile(),
                                               settings.GetOr(engine::setting::kCaBundle, ""),
                                               server.caFile().parent_path(), &caNote);
    if (!caNote.empty()) account.Note("warning: " + caNote);
    if (!caFile.empty()) settings.Set(engine::setting::kCaBundle, caFile);
    // Android is the default: anything but the exact text "false" leaves it on.
    const bool android = settings.GetOr(engine::setting::kIsAndroid, "true") != "false";

    std::string error;
    std::string storeNotice;
    auto store = backends::desktop::DesktopPlatform::OpenStore(dataDir, &error, &storeNotice);
    // The notice is independent of success, so it is reported before the check for a missing
    // store.
    if (!storeNotice.empty()) account.Note(storeNotice);
    if (!store) {
        result.error = error;
        return result;
    }
    // Launch keys must be in the store before the module starts. They are written here because the
    // store is moved into the platform further down, leaving this pointer null.
    for (const auto& [key, value] : scenario.launchKeys) {
        if (const auto* text = std::get_if<std::string>(&value)) store->SetString(key, ReplaceServer(*text, base));
        else store->SetInt(key, std::get<int>(value));
    }
    ClientTraffic traffic;  // outlives the platform, whose client tells it what it does
    backends::desktop::DesktopPlatformOptions platformOptions;
    platformOptions.httpObserver = &traffic;
    platformOptions.dataDirectory = dataDir;
    platformOptions.packagedDirectory = options.packagedDir.empty() ? InstalledPackagedDirectory()
                                                                    : options.packagedDir;
    platformOptions.screenWidth = scenario.screenWidth;
    platformOptions.screenHeight = scenario.screenHeight;
    platformOptions.android = android;
    platformOptions.caBundle = caFile;
    platformOptions.rendering = options.window ? backends::desktop::DesktopRendering::Gl
                                               : options.render;  // a window shows drawn frames
    platformOptions.waitForVideoFrames = !options.window;
    platformOptions.everyJavaClassExists = true;
    backends::desktop::DesktopPlatform platform(platformOptions, std::move(store));
    if (!scenario.cameraPicture.empty()) {
        platform.ar().cameraPicture = backends::graphics::LoadImageFile(scenario.cameraPicture, &error);
        // A picture that fails to load is only noted, and the run goes on without it.
        if (!platform.ar().cameraPicture) account.Note("camera picture not loaded: " + error);
    }
    if (!platform.renderingNote().empty())
        account.Note("no OpenGL here (" + platform.renderingNote() + "): snapshots show the camera picture only");
    FrameOutput frames(platform.gl(), options.window, options.showHotspots, scenario.screenWidth, scenario.screenHeight,
                       account);

    engine::Services services = platform.services();
    TimedRenderer timedRenderer(platform.renderer());
    // The wrapper has to be in place before the module is built from these services; the frame
    // loop reads its render times from it.
    services.renderer = &timedRenderer;

    shell::Module module(services);
    engine::Engine& eng = module.engine();
    Observer observer(result.events, server, traffic, *platform.recordingJava(), platform.app(), platform.gallery(),
                      platform.share(), account);
    observer.KnowFields(AddressFields(scenario.content, base));
    // The sink holds references to the observer and the engine, both locals of this function, so
    // it is removed again before the function returns.
    auto logSink = engine::AddLogSink([&](const engine::LogLine& line) { observer.OnLog(eng, line); });
    // Registered before module.Start(), so that the first scene's loading is recorded as well.
    eng.SceneLoadedEvent.Add([&](const engine::SceneLoaded& loaded) {
        observer.OnScene(eng, loaded);
        // The camera feed belongs to the hunt scene alone, and a new feed object is created each
        // time that scene loads.
        if (loaded.buildIndex != shell::kHuntScene || scenario.cameraFeed.empty()) return;
        auto& feed =
            eng.activeScene()->CreateGameObject("CameraFeed").AttachComponent<backends::tracking::CameraFeedTracker>();
        feed.source = scenario.cameraFeed.string();
        feed.loop = scenario.cameraFeedLoop;
        // In virtual time frames run faster than recognition: each waits for its own.
        feed.waitForRecognition = !options.realtime && !options.window;
    });
    module.Start();

    // The engine moves on by this step whatever the wall clock does: at 50 fps each frame is 0.02
    // s of scenario time.
    const double dt = 1.0 / scenario.fps;
    std::size_t nextEvent = 0;
    // A negative value means that no scenario touch is being held.
    double releaseAt = -1.0;
    FramePace pace(options.realtime, {[&] { return server.HeldAnswers() > 0; },
                                      [&] {
                                          return platform.http().Unanswered() > 0 ||
                                                 platform.media().Outstanding() > 0 ||
                                                 engine::BackgroundJobs::Unfinished() > 0 ||
                                                 engine::WorkerJobsOutstanding() > 0;
                                      }});
    auto msSince = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // A sum of steps can fall just short of a round value: ten times 0.1 adds up to
    // 0.9999999999999999. Without the tolerance such a run until 1.0 would get one frame too many,
    // and events due at that time would come a frame late.
    while (eng.time() + 1e-9 < scenario.until) {
        const double now = eng.time();
        FrameTime timing;
        // firstEvent and endEvent enclose the log entries of this frame, the end excluded: 12 and
        // 15 stand for entries 12, 13 and 14.
        timing.firstEvent = result.events.entries().size();
        const auto actionsStart = std::chrono::steady_clock::now();
        // Events are taken strictly in list order, so the list has to be sorted by time; an early
        // event behind a later one would wait for it. All that are due go into the same frame. At
        // 10 fps an event at 0.25 misses the frame starting at 0.2 and is applied at 0.3.
        while (nextEvent < scenario.events.size() && scenario.events[nextEvent].at <= now + 1e-9) {
            const auto& e = scenario.events[nextEvent++];
            // A new touch overwrites the release time of one still held. Pressed at 2.0 with
            // holdFor 0.5, the pointer is lifted before the first frame that starts at 2.5 or
            // later.
            if (const auto* touch = std::get_if<Touch>(&e.action)) releaseAt = now + touch->holdFor;
            ApplyEvent(eng, e, observer);
        }
        if (releaseAt >= 0.0 && now + 1e-9 >= releaseAt) {
            eng.input().SetPointer(false);
            releaseAt = -1.0;
        }
        if (options.live) {
            // Stopping here, like closing the window below, leaves before the module's frame, so
            // this pass adds no entry to frameTimes.
            if (options.live->StopRequested()) break;
            options.live->BeforeFrame(eng, observer, dt);
        }
        timing.actionsMs = msSince(actionsStart);
        const auto window = frames.BeforeFrame(eng, dt);
        if (window.closed) break;
        if (window.touched) {
            // The touch is described before module.Frame runs, while the scene is still as it was
            // when the finger landed; the frame may change or replace it.
            auto fields = TouchAt(eng.activeScene(), *window.touched);
            fields["from"] = "window";
            observer.OnAction(eng, "touch", fields);
        }
        const auto tickStart = std::chrono::steady_clock::now();
        module.Frame(dt);
        timing.tickMs = msSince(tickStart);
        timing.renderMs = timedRenderer.TakeLastMs();
        timing.t = eng.time();
        timing.frame = eng.frameCount();
        // Shots are handled once the module has finished its frame, so they belong to the time
        // eng.time() now gives.
        frames.AfterFrame(eng, scenario.shots, options.outDir / "frames");
        const auto observerStart = std::chrono::steady_clock::now();
        observer.AfterFrame(eng);
        timing.observerMs = msSince(observerStart);
        if (options.live) options.live->AfterFrame(eng, frames.screenFrame(), result.events);
        // Read after the observer's turn, so that what it logs about this frame is counted in it.
        timing.endEvent = result.events.entries().size();
        result.frameTimes.push_back(timing);
        // The check follows the push_back, so the frame in which the module quits keeps its
        // timing.
        if (observer.quit()) break;
        pace.AfterFrame(eng.time());
    }
    // Files still being written are there before the run's files are collected.
    engine::BackgroundJobs::WaitForAll();
    std::vector<std::string> failures;
    // Finish adds its own problems to the list, which is why the list is created before the other
    // output is written.
    result.frames = frames.Finish(&failures);
    result.endTime = eng.time();
    result.quit = observer.quit();
    account.Say(result.endTime, result.quit ? "the module quit" : "the scenario ended");
    // The comparison waits for the end of the loop, when the observer knows the paths requested
    // and cached, and comes before observer.Finish so that the warnings still enter the log.
    for (const auto& stale :
         NoteServedPictures(scenario.content, LaunchCrc(scenario), observer.requestedPaths(), observer.cachedPaths()))
        observer.Warn(eng, stale);
    observer.Finish(eng);
    engine::RemoveLogSink(logSink);

    // Every file the run leaves behind; one that cannot be written fails the run.
    std::vector<std::pair<const char*, std::filesystem::path>> written;
    // The write has already happened when this is called; ok is its result. A success is listed
    // for the account, a failure joins the list that decides result.ok.
    const auto keep = [&](const char* label, const std::filesystem::path& file, bool ok, const std::string& why) {
        if (ok) written.emplace_back(label, file);
        else failures.push_back("cannot write " + file.string() + ": " + why);
        return ok;
    };
    result.eventsFile = options.outDir / "events.jsonl";
    result.timelineFile = options.outDir / "timeline.svg";
    error.clear();
    // keep takes error by reference, so it sees the text WriteJsonl puts there even if the
    // compiler evaluates that argument first. The text is cleared before each write to keep an
    // older message out of the next failure.
    keep("events:  ", result.eventsFile, result.events.WriteJsonl(result.eventsFile, &error), error);
    error.clear();
    keep("timeline:", result.timelineFile,
         platform::WriteTextFileAtomic(result.timelineFile, RenderTimelineSvg(result.events, result.endTime), &error),
         error);
    const auto snapshot = dataDir / "screenshot.png";
    // No screenshot is a normal outcome, not a failure; snapshotFile then stays empty. It is also
    // left empty when the copy fails.
    if (platform::FileExists(snapshot)) {
        const auto copy = options.outDir / "screenshot.png";
        std::filesystem::copy_file(snapshot, copy, std::filesystem::copy_options::overwrite_existing, ec);
        if (keep("snapshot:", copy, !ec, ec.message())) result.snapshotFile = copy;
    }
    // These folders exist only if something was put into them, so a missing one is skipped.
    // Existing files in the output directory are overwritten, as it may hold those of an earlier
    // run.
    for (const char* folder : {"gallery", "share"}) {
        if (!platform::DirectoryExists(dataDir / folder)) continue;
        std::filesystem::copy(
            dataDir / folder, options.outDir / folder,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            failures.push_back("cannot copy " + (dataDir / folder).string() + " to " + options.outDir.string() + ": " +
                               ec.message());
    }
    for (const auto& shot : result.frames) written.emplace_back("frame:   ", shot);
    for (const auto& [label, file] : written) account.Note(std::string(label) + " " + file.string());
    for (const auto& failure : failures) account.Note("error: " + failure);
    // The one place where ok becomes true: each early return above leaves it false. Several
    // failures are joined into one text, as in "a; b".
    result.ok = failures.empty();
    for (const auto& failure : failures) result.error += (result.error.empty() ? "" : "; ") + failure;
    return result;
}

}  // namespace kestro::host
