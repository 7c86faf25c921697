/*
 * The command line of the host: declares the commands run, preview, controls, validate and schema,
 * parses the arguments into local option structs and hands them to the function that does the
 * work. Declaring comes first, then a check of the command word, then parsing, then dispatch to
 * the one command given. Problems go to the error stream with a "kestro-host:" prefix, and each
 * path ends in one of the exit codes that the help footer explains.
 */
#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "host/controls.h"
#include "host/document_kinds.h"
#include "host/exit_codes.h"
#include "host/frame_timing.h"
#include "host/preview.h"
#include "host/scenario.h"
#include "host/schema.h"
#include "host/session.h"
#include "host/validate.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/version.h"

namespace kestro {

namespace {

// A fixed port by default, so a second run on a kept data directory finds its cached images;
// below 32768, where the system never hands out ports for outgoing connections.
constexpr int kDefaultPort = 27443;
constexpr int kDefaultPreviewPort = 27480;

constexpr const char* kExitStatus =
    "Exit status: 0 when the run finished or the document would be accepted; 1 when the run or the "
    "document has a problem (a scenario that cannot be read, a file the host could not write, a "
    "document the module would not accept); 2 for a usage error (an unknown command or option, a bad "
    "value).";

// Loads the scenario and plays it to the end. Warnings are printed before the result is tested, so
// they also show when loading fails and may help to explain the error.
int RunCommand(const std::string& file, host::RunOptions options, bool timing) {
    std::string error;
    std::vector<std::string> warnings;
    auto scenario = host::LoadScenario(file, &error, &warnings);
    for (const auto& warning : warnings) std::cerr << "kestro-host: " << file << ": warning: " << warning << "\n";
    if (!scenario) {
        std::cerr << "kestro-host: " << file << ": " << error << "\n";
        return host::kExitProblem;
    }
    // The account of the run goes to standard output while problems go to standard error, so the
    // two can be redirected separately.
    options.account = &std::cout;
    const auto result = host::RunScenario(*scenario, options);
    if (!result.ok) {
        std::cerr << "kestro-host: " << result.error << "\n";
        return host::kExitProblem;
    }
    // Printed only after a successful run, which puts the figures after the account on the same
    // stream.
    if (timing) host::PrintFrameTiming(std::cout, result.frameTimes, result.events);
    return host::kExitDone;
}

// "540x960": a screen size in pixels, each side from 120 to 4096.
bool ParseScreen(const std::string& text, int& width, int& height) {
    char x = 0;
    std::istringstream in(text);
    // "540x960" is read as 540, 'x' and 960 with nothing left over. "540x", "540X960", "540x960p"
    // and "100x960" all fail: a missing number, the wrong separator, trailing text and a side
    // below 120. The outputs may have been written even when the result is false.
    return (in >> width >> x >> height) && x == 'x' && in.peek() == EOF && width >= 120 && height >= 120 &&
           width <= 4096 && height <= 4096;
}

// Serves the live preview until Ctrl-C (or a TERM signal), which ends the launch cleanly: it still
// writes its events and files.
int PreviewCommand(const host::PreviewOptions& options) {
    // The signals are blocked before the preview is created because new threads inherit the mask
    // of the thread that starts them. A thread with them unblocked could take Ctrl-C with its
    // default action, which kills the process before the files are written.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    host::Preview preview(options);
    std::string error;
    if (!preview.Start(&error)) {
        std::cerr << "kestro-host: " << error << "\n";
        return host::kExitProblem;
    }
    // std::endl flushes, so the address appears at once even when the output goes to a pipe, while
    // this thread goes on to wait.
    std::cout << "Preview of " << options.source.string() << " at " << preview.address() << " (Ctrl-C ends it)"
              << std::endl;
    // sigwait takes the signal as an ordinary return value, so Stop() runs in a normal thread and
    // not in a signal handler, where few calls are allowed. The main thread meanwhile stays in
    // Wait(). The set of signals is copied into the thread; the preview is used by reference.
    std::thread([&preview, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        preview.Stop();
    }).detach();
    preview.Wait();
    return host::kExitDone;
}

}  // namespace

}  // namespace kestro

int main(int argc, char** argv) {
    using namespace kestro;
    CLI::App app{"Plays the host app for the Kestro module: runs scenarios, lists controls, checks documents.",
                 "kestro-host"};
    app.set_version_flag("--version", std::string("kestro-host ") + KESTRO_VERSION);
    app.footer(kExitStatus);
    // Exactly one command per call, which the dispatch at the end relies on.
    app.require_subcommand(1);

    // The parser writes straight into these variables, so they must outlive app.parse(). Defaults
    // are assigned before the options are declared, because capture_default_str() copies the value
    // for the help text at that moment.
    host::RunOptions options;
    options.outDir = "out";
    options.port = kDefaultPort;
    std::string scenarioFile;
    auto* run = app.add_subcommand("run", "Run a scenario: serve its content, start the module, apply its events.");
    run->add_option("scenario", scenarioFile, "The scenario file (JSON)")->required();
    run->add_option("--out", options.outDir, "Folder for events.jsonl, timeline.svg, frames and copied files")
        ->capture_default_str();
    run->add_option("--data", options.dataDir,
                    "Keep the module's data directory here between runs (default: a fresh one inside --out)");
    run->add_option("--packaged", options.packagedDir,
                    "The module's packaged files (default: the installed share/kestro/packaged)")
        ->check(CLI::ExistingDirectory);
    run->add_flag("--realtime", options.realtime, "Pace every frame by the clock instead of running ahead");
    run->add_option("--port", options.port,
                    "The content server's port; a port in use is an error; 0 takes any free port")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    // Kept as text so the help shows the words the user types; it becomes the enum value after
    // parsing, when IsMember has already limited it to the two words.
    std::string render = "picture";
    run->add_option("--render", render, "gl draws the scene; picture only copies the camera picture (much faster)")
        ->check(CLI::IsMember({"gl", "picture"}))
        ->capture_default_str();
    run->add_flag("--window", options.window, "Show the module live in a window (implies drawing)");
    bool timing = false;
    run->add_flag("--timing", timing,
                  "End the account with per-frame wall-clock figures for the module, the drawing and the observer");
    run->add_flag("--show-hotspots", options.showHotspots,
                  "Outline every hotspot's square on the dome, in the drawn shots and in the window");

    // Has its own folder and port, apart from those of run, so that the defaults of the two
    // commands do not collide.
    host::PreviewOptions previewOptions;
    previewOptions.outDir = "out/preview";
    previewOptions.port = kDefaultPreviewPort;
    std::string screen = "540x960";
    auto* preview = app.add_subcommand(
        "preview", "Serve a page on 127.0.0.1 that shows the module live and takes touches, keys and actions.");
    preview->add_option("source", previewOptions.source, "A content folder or a scenario file")
        ->required()
        ->check(CLI::ExistingPath);
    preview->add_option("--port", previewOptions.port, "The page's port; 0 takes any free port")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    preview
        ->add_option("--content-port", previewOptions.contentPort,
                     "The content server's port; 0 (the default) keeps the one used before for this source "
                     "in the data directory, so a kept cache is used")
        ->check(CLI::Range(0, 65535));
    preview->add_option("--out", previewOptions.outDir, "Folder for each launch's events.jsonl, timeline.svg and files")
        ->capture_default_str();
    preview->add_option("--data", previewOptions.dataDir,
                        "Keep the module's data directory here (default: a fresh one inside --out)");
    preview
        ->add_option("--packaged", previewOptions.packagedDir,
                     "The module's packaged files (default: the installed share/kestro/packaged)")
        ->check(CLI::ExistingDirectory);
    preview->add_option("--screen", screen, "The first launch's screen size in pixels, WIDTHxHEIGHT")
        ->check([](const std::string& text) {
            // Only tests the text, so the numbers are thrown away; the same text is parsed again
            // into previewOptions after parsing. An empty string tells CLI11 that the value is
            // good, any other is its error message.
            int width = 0, height = 0;
            return ParseScreen(text, width, height) ? std::string() : "expected WIDTHxHEIGHT, each from 120 to 4096";
        })
        ->capture_default_str();
    preview->add_flag("--clear-cache", previewOptions.clearCache, "Start every relaunch on an empty data directory");
    preview
        ->add_option("--viewers", previewOptions.viewers,
                     "Pages watched at once; a page beyond them is told the preview is full")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();

    std::string controlsScene;
    auto* controls = app.add_subcommand("controls", "List the names of a scene's controls, as press events name them.");
    controls->add_option("scene", controlsScene, "The scene")
        ->required()
        ->check(CLI::IsMember({"first", "portal", "hunt"}));

    // Both validate and schema take their allowed words from this one list, so a kind added to
    // kDocumentKinds is accepted by both.
    const std::vector<std::string> kinds(std::begin(host::kDocumentKinds), std::end(host::kDocumentKinds));
    std::string document;
    // Shared by validate and schema, which works because only one command can be given per call.
    std::string kind;
    host::ValidateOptions validateOptions;
    auto* validate = app.add_subcommand("validate", "Check a document as the module would map it.");
    validate->add_option("document", document, "The document file (JSON)")->required();
    validate->add_option("--kind", kind, "What the document is")->required()->check(CLI::IsMember(kinds));
    validate->add_option("--content", validateOptions.contentDir,
                         "Resolve ${server}/ addresses below this folder (default: the document's folder or a parent)");
    validate->add_flag("--online", validateOptions.online, "Fetch https:// pictures and clips to check them");

    bool table = false;
    auto* schema = app.add_subcommand("schema",
                                      "Write the JSON Schema of a document kind, made from the module's records.");
    schema->add_option("--kind", kind, "What the document is")->required()->check(CLI::IsMember(kinds));
    schema->add_flag("--table", table, "Write the field table (Markdown) instead");

    // CLI11 would only say that a command is required; name the word it did not know.
    if (argc > 1 && argv[1][0] != '-') {
        // The names come from the commands registered above, so a new one must be added before
        // this point to be recognised. A first argument that starts with '-' skips the check,
        // which leaves --help and --version to the parser.
        std::string known;
        bool found = false;
        for (const auto* command : app.get_subcommands({})) {
            found = found || command->get_name() == argv[1];
            known += (known.empty() ? "" : ", ") + command->get_name();
        }
        if (!found) {
            std::cerr << "kestro-host: unknown command " << argv[1] << " (" << known << ")\n";
            return host::kExitUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help and version requests as exceptions too. exit() prints the text and
        // gives 0 for those; its various error codes are all folded into the single usage code.
        const int code = app.exit(e);
        return code == 0 ? host::kExitDone : host::kExitUsage;
    }
    if (run->parsed()) {
        options.render = render == "gl" ? backends::desktop::DesktopRendering::Gl
                                        : backends::desktop::DesktopRendering::Picture;
        return RunCommand(scenarioFile, options, timing);
    }
    if (preview->parsed()) {
        // The result can be ignored: the option's check has already accepted a given value, and
        // the default "540x960" fits the range.
        ParseScreen(screen, previewOptions.choices.width, previewOptions.choices.height);
        return PreviewCommand(previewOptions);
    }
    if (controls->parsed()) return host::PrintControls(controlsScene, std::cout, std::cerr);
    if (schema->parsed())
        return host::RunSchema(kind, table ? host::SchemaFormat::FieldTable : host::SchemaFormat::JsonSchema, std::cout,
                               std::cerr);
    // Judged by the deployment's own limits and CA bundle, from the environment as the module reads them.
    engine::Settings::Current().LoadEnvironment();
    // Only validate can get here, since one command is required and the other four have returned.
    // The environment has to be loaded first, because the address rules and the MediaChecker
    // constructor read the current settings when they are used.
    return host::ValidateDocument(document, kind, validateOptions, std::cout);
}
