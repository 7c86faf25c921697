#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "content_server/content_server.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// A portal whose headline picture lives on a staging server signed by the club's own CA: the
// author's CA bundle is trusted beside the run's own CA, from the scenario or the environment.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

enum class Bundle { None, Scenario, Environment };

host::EventLog RunWithStagingHeadline(Bundle bundle) {
    kestro::test::TempDir dir;
    kestro::content::ContentServer staging;
    staging.ServeDirectory("/portal", Source("content/portal"));
    auto scenario = PortalWithHeadlineAt(staging.baseUrl() + "/portal/images/headline.png", dir.path());
    if (bundle == Bundle::Scenario) scenario.settings["ca_bundle"] = staging.caFile().string();
    if (bundle == Bundle::Environment) ::setenv("KESTRO_CA_BUNDLE", staging.caFile().c_str(), 1);
    auto run = RunIn(scenario, dir.path() / "out");
    ::unsetenv("KESTRO_CA_BUNDLE");
    return run.events;
}

TEST(TrustedCa, TheAuthorsBundleIsAddedToTheRunsOwnCa) {
    for (const Bundle bundle : {Bundle::Scenario, Bundle::Environment}) {
        SCOPED_TRACE(bundle == Bundle::Scenario ? "ca_bundle in the scenario" : "KESTRO_CA_BUNDLE");
        const auto log = RunWithStagingHeadline(bundle);
        EXPECT_FALSE(Logged(log, "SSL certificate problem"));
        EXPECT_TRUE(Logged(log, "Downloaded All Images")) << "the staging server's picture was not trusted";
    }
}

TEST(TrustedCa, WithoutTheBundleTheStagingServerIsNotTrusted) {
    const auto log = RunWithStagingHeadline(Bundle::None);
    EXPECT_TRUE(Logged(log, "SSL certificate problem"));
    EXPECT_FALSE(Logged(log, "Downloaded All Images"));
    // No server saw the request, so the module's own client reports it, with its address and why.
    const auto fetches = log.OfType("fetch");
    EXPECT_TRUE(std::any_of(fetches.begin(), fetches.end(), [](const nlohmann::json& f) {
        return f["server"] == "none" && f["url"].get<std::string>().ends_with("/portal/images/headline.png") &&
               f["error"].get<std::string>().find("SSL certificate problem") != std::string::npos;
    }));
}

}  // namespace

}  // namespace kestro::test
