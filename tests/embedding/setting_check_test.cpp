/*
 * Feeds name and value pairs to the settings check and compares the text it returns, where an
 * empty text means that the settings are accepted. One table covers the rule behind several
 * settings; a second test covers a name that is not known.
 */
#include "kestro/embedding/setting_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_world.h"

namespace kestro::test {

namespace {

TEST(SettingCheck, NamesTheSettingAndTheRuleItBreaks) {
    kestro::test::TempDir dir;
    const std::string pem = (dir.path() / "ca.pem").string();
    { std::ofstream(pem) << "-----BEGIN CERTIFICATE-----\n"; }
    // Each row is checked alone. The rows sit on the edges of the rules: a directory exists but is
    // not a PEM file, zero is allowed for http_warm_connections but not for max_image_bytes, and
    // the number of twenty nines does not fit in 64 bits.
    const struct {
        const char* name;
        std::string value;
        std::string fault;
    } table[] = {
        {"ca_bundle", pem, ""},
        {"ca_bundle", (dir.path() / "absent.pem").string(), "setting \"ca_bundle\" must name a PEM file that exists"},
        {"ca_bundle", dir.path().string(), "setting \"ca_bundle\" must name a PEM file that exists"},
        {"max_image_bytes", "1048576", ""},
        {"max_image_bytes", "0", "setting \"max_image_bytes\" must be a whole number from 1"},
        {"max_image_bytes", "-5", "setting \"max_image_bytes\" must be a whole number from 1"},
        {"max_image_bytes", "99999999999999999999", "setting \"max_image_bytes\" must be a whole number from 1"},
        {"http_warm_connections", "0", ""},
        {"http_warm_connections", "two", "setting \"http_warm_connections\" must be a whole number"},
        {"allow_plain_http", "false", ""},
        {"is_android", "no", "setting \"is_android\" must be \"true\" or \"false\""},
        {"signing_key", "", "setting \"signing_key\" must not be empty"},
        {"analytics_class", "com.example.Analytics", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(embedding::CheckSettings({{row.name, row.value}}), row.fault) << row.name << " = " << row.value;
}

TEST(SettingCheck, AnUnknownNameIsAnErrorThatListsTheKnownOnes) {
    // The first setting has a known name, so the fault must be about the second.
    const std::string fault = embedding::CheckSettings(
        {{"portal_config_url", "https://a.example/c.json"}, {"signing_kee", "secret-value"}});
    // Only the start is fixed here, so the list of settings can grow without breaking the test.
    EXPECT_EQ(fault.rfind("unknown setting \"signing_kee\" (the settings are: ", 0), 0u) << fault;
    EXPECT_NE(fault.find("signing_key"), std::string::npos) << fault;
    EXPECT_EQ(fault.find("secret-value"), std::string::npos) << "a value is never repeated: it may be a secret";
}

}  // namespace

}  // namespace kestro::test
