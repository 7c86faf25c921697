#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "host/event_log.h"
#include "host/scenario.h"
#include "host/session.h"
#include "kestro/platform/engine/texture.h"

// Loading, running and reading back scenarios for the host's end-to-end tests.
namespace kestro::scenario_runs {

std::filesystem::path Source(const std::string& relative);

// A free port below the kernel's range for "any free port", so no other test's server is handed
// it while this test stops and starts the host on it (the cache keys images by address).
int PortOfItsOwn();

// A scenario from scenarios/; a failure to load is a test failure and gives an empty one.
host::Scenario LoadSample(const std::string& file);
// The portal tour's start (4.5 s, no scripted events) on a copy of the sample content in
// dir/content whose headline picture is at url: a picture another server answers.
host::Scenario PortalWithHeadlineAt(const std::string& url, const std::filesystem::path& dir);

// Runs into out (a fresh data directory inside it unless data is given), writing the account to
// `account` when given; a run that fails is a test failure.
host::RunResult RunIn(const host::Scenario& scenario, const std::filesystem::path& out,
                      const std::filesystem::path& data = {}, int port = 0, std::ostream* account = nullptr);

// Time of the first event of type whose field equals value (any such event when field is
// empty); negative when there is none.
double FirstTime(const host::EventLog& log, const std::string& type, const std::string& field = "",
                 const std::string& value = "");
// When the named screen (or panel) settled below half alpha; negative when it never did.
double HiddenAt(const host::EventLog& log, const std::string& screen);
int CountRequestsUnder(const host::EventLog& log, const std::string& prefix);
bool Answered(const host::EventLog& log, const std::string& path);
// Any log line, whatever its level, that contains fragment.
bool Logged(const host::EventLog& log, const std::string& fragment);
// The outcome ApplyEvent gave the first scripted action of that kind on that slot.
std::string MarkerOutcome(const host::EventLog& log, const std::string& action, int slot);

// The share of pixels where two RGBA pictures of one size differ clearly.
double DifferentShare(const engine::Texture& a, const engine::Texture& b);

// A live preview runs in real time: waits for what it shows, looking every 100 ms up to the
// limit; whether it came.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit);

}  // namespace kestro::scenario_runs
