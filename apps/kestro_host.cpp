#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "host/controls.h"
#include "host/frame_timing.h"
#include "host/scenario.h"
#include "host/schema.h"
#include "host/session.h"
#include "host/validate.h"

namespace {

// A fixed port by default, so a second run on a kept data directory finds its cached images.
constexpr int kDefaultPort = 47443;

int Usage() {
    std::cerr << "usage:\n"
                 "  kestro-host run SCENARIO.json [--out DIR] [--data DIR] [--realtime] [--port N]\n"
                 "                  [--render gl|picture] [--window] [--timing]\n"
                 "  kestro-host controls portal|hunt|first\n"
                 "  kestro-host validate DOC.json --kind portal|program|checkpoints|markers|onboarding|players|profile\n"
                 "                       [--content DIR] [--online]\n"
                 "  kestro-host schema --kind portal|program|checkpoints|markers|onboarding|players|profile [--table]\n";
    return 2;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    host::RunOptions options;
    options.outDir = "out";
    options.port = kDefaultPort;
    bool timing = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) options.outDir = args[++i];
        else if (args[i] == "--data" && i + 1 < args.size()) options.dataDir = args[++i];
        else if (args[i] == "--realtime") options.realtime = true;
        else if (args[i] == "--window") options.window = true;
        else if (args[i] == "--timing") timing = true;
        else if (args[i] == "--render" && i + 1 < args.size()) {
            const std::string& mode = args[++i];
            if (mode == "gl") options.render = host::RenderMode::Gl;
            else if (mode == "picture") options.render = host::RenderMode::Picture;
            else return Usage();
        }
        else if (args[i] == "--port" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            if (ec != std::errc() || end != text.data() + text.size() || options.port < 0 || options.port > 65535)
                return Usage();
        }
        else return Usage();
    }
    std::string error;
    auto scenario = host::LoadScenario(args[0], &error);
    if (!scenario) {
        std::cerr << "kestro-host: " << args[0] << ": " << error << "\n";
        return 1;
    }
    options.account = &std::cout;
    const auto result = host::RunScenario(*scenario, options);
    if (!result.ok) {
        std::cerr << "kestro-host: " << result.error << "\n";
        return 1;
    }
    if (timing) host::PrintFrameTiming(std::cout, result.frameTimes, result.events);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "run") return Run(args);
    if (command == "controls") {
        if (args.size() != 1) return Usage();
        return host::PrintControls(args[0], std::cout, std::cerr);
    }
    if (command == "validate") {
        if (args.empty()) return Usage();
        std::string kind;
        host::ValidateOptions options;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--kind" && i + 1 < args.size()) kind = args[++i];
            else if (args[i] == "--content" && i + 1 < args.size()) options.contentDir = args[++i];
            else if (args[i] == "--online") options.online = true;
            else return Usage();
        }
        if (kind.empty()) return Usage();
        return host::ValidateDocument(args[0], kind, options, std::cout);
    }
    if (command == "schema") {
        std::string kind;
        auto format = host::SchemaFormat::JsonSchema;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--kind" && i + 1 < args.size()) kind = args[++i];
            else if (args[i] == "--table") format = host::SchemaFormat::FieldTable;
            else return Usage();
        }
        if (kind.empty()) return Usage();
        return host::RunSchema(kind, format, std::cout, std::cerr);
    }
    return Usage();
}
