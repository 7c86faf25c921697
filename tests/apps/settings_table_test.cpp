/*
 * Compares the settings page in the docs with the code by reading both as plain text from the
 * source tree. One test collects the declared names with a pattern and looks for them in the
 * table, the other reads two rows for their wording.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "kestro/platform/storage/files.h"

namespace kestro::test {

namespace {

std::string Source(const std::string& relative) {
    // An unreadable file becomes an empty string, which the tests catch as an empty table, no
    // declarations or a missing row.
    return platform::ReadTextFile(std::filesystem::path(KESTRO_SOURCE_DIR) / relative).value_or("");
}

// The deployment settings table: its page in docs/.
std::string SettingsTable() { return Source("docs/settings.md"); }

TEST(SettingsTable, ListsEverySettingTheCodeDeclares) {
    const std::string declarations = Source("src/platform/engine/settings.h");
    const std::string table = SettingsTable();
    ASSERT_FALSE(table.empty());
    const std::regex declared(R"re(inline constexpr const char\* k\w+ = "(\w+)";)re");
    int names = 0;
    for (auto it = std::sregex_iterator(declarations.begin(), declarations.end(), declared);
         it != std::sregex_iterator(); ++it) {
        ++names;
        // The backquotes make the match exact: a row for `image_max_side` would not do for a
        // setting named image_max.
        EXPECT_NE(table.find("`" + (*it)[1].str() + "`"), std::string::npos) << (*it)[1].str() << " has no row";
    }
    EXPECT_GT(names, 0) << "the declarations were not found";
}

TEST(SettingsTable, SaysWhichAnalyticsDebugValueLetsEachScenesReportsReachTheHost) {
    const std::string table = SettingsTable();
    for (const char* row :
         {"| `analytics_class`, `dispatcher_class` |", "| `program_analytics_class`, `program_dispatcher_class` |"}) {
        const auto at = table.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        const std::string line = table.substr(at, table.find('\n', at) - at);
        EXPECT_NE(line.find("\"analyticsDebug\""), std::string::npos) << line;
        EXPECT_NE(line.find("reach the host"), std::string::npos) << line;
    }
}

}  // namespace

}  // namespace kestro::test
