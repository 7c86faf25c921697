/*
 * Runs the portal three times on a private copy of the sample content: untouched, with one picture
 * altered, and with the crc altered too. The runs share a data directory, a cache directory and a
 * port, so a later run can be compared with what an earlier one served. The middle run must warn,
 * and validate must report the same change, until the crc is new.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/validate.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// A picture changed while its document's crc stayed: phones that stored it keep the old one.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

class StalePictures : public ::testing::Test {
protected:
    // The cache directory is set before the first run and lies in the test's own folder, so
    // nothing remembered from other runs can raise or hide a warning.
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
        fs::create_directories(content_);
        fs::copy(Source("content"), content_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // The portal's start on the content; what the account and the event log warn of.
    std::vector<std::string> Run(const std::string& name) {
        auto scenario = LoadSample("portal_tour.json");
        scenario.content = content_;
        scenario.until = 4.5;
        scenario.events.clear();
        const auto run = RunIn(scenario, dir_.path() / name, dir_.path() / "data", port_);
        std::vector<std::string> warned;
        for (const auto& w : run.events.OfType("warning")) warned.push_back(w["text"]);
        return warned;
    }

    // Flips one bit in the first byte of each four-byte pixel, for example 0x10 to 0x50. The
    // picture keeps its size and still decodes, but its bytes differ.
    void ChangeHeadline() {
        const auto file = content_ / "portal/images/headline.png";
        auto picture = backends::graphics::LoadImageFile(file);
        ASSERT_TRUE(picture);
        for (std::size_t i = 0; i < picture->pixels().size(); i += 4) picture->pixels()[i] ^= 0x40;
        ASSERT_TRUE(platform::WriteFileAtomic(file, backends::graphics::EncodePng(*picture)));
    }

    void SetCrc(const std::string& crc) {
        const auto file = content_ / "portal/config.json";
        auto config = nlohmann::json::parse(*platform::ReadTextFile(file));
        config["global"]["crc"] = crc;
        ASSERT_TRUE(platform::WriteTextFileAtomic(file, config.dump(2)));
    }

    std::vector<host::Finding> Validate() {
        host::ValidateOptions options;
        options.contentDir = content_;
        return host::ValidateText(*platform::ReadTextFile(content_ / "portal/config.json"), "portal", nullptr, options);
    }

    // Members are initialised in the order they are declared, so dir_ has to stay above content_,
    // which is built from its path.
    kestro::test::TempDir dir_;
    const fs::path content_ = dir_.path() / "content";
    const int port_ = PortOfItsOwn();  // the same addresses each run, so the disk cache is used
};

TEST_F(StalePictures, AChangedPictureUnderTheSameCrcIsAWarningInTheAccountAndInValidateUntilTheCrcChanges) {
    // The first run sets the baseline: without it the second would have nothing to compare the
    // picture with.
    EXPECT_TRUE(Run("first").empty());
    ChangeHeadline();
    const auto warned = Run("second");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(
        warned[0].find("/portal/images/headline.png changed since it was served under crc \"portal-2026-12-23-a\""),
        std::string::npos)
        << warned[0];
    EXPECT_NE(warned[0].find("phones that stored it keep the old picture"), std::string::npos) << warned[0];

    const auto findings = Validate();
    const auto at = std::find_if(findings.begin(), findings.end(), [](const host::Finding& f) {
        return f.path == "$.portal.headline" && f.message.find("changed since it was served") != std::string::npos;
    });
    ASSERT_NE(at, findings.end());
    EXPECT_FALSE(at->error);

    // The picture stays altered here; just the crc moves on, and that alone must silence both the
    // run and validate.
    SetCrc("portal-2026-12-24-a");
    EXPECT_TRUE(Run("third").empty()) << "a new crc sends the new picture";
    for (const auto& f : Validate())
        EXPECT_EQ(f.message.find("changed since it was served"), std::string::npos) << f.path;
}

}  // namespace

}  // namespace kestro::test
