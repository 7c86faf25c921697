// What a phone's app loads: libkestro's dynamic section and exported symbols, read from the built file.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "java_run.h"

namespace kestro::test {

namespace {

// Keeps the order in which readelf prints the entries. If the tool prints nothing that matches,
// the result is empty, so a caller that needs proof must check for that.
std::vector<std::string> Needed(const std::string& library) {
    std::vector<std::string> needed;
    std::istringstream lines(CommandOutput(std::string("'") + KESTRO_READELF + "' -d '" + library + "'"));
    // Captures the name between the brackets: a line with (NEEDED) and "Shared library:
    // [libc.so.6]" gives libc.so.6.
    const std::regex entry(R"(\(NEEDED\)\s+Shared library: \[(.+)\])");
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_search(line, m, entry)) needed.push_back(m[1]);
    return needed;
}

std::set<std::string> Exported(const std::string& library) {
    std::set<std::string> names;
    std::istringstream lines(CommandOutput(std::string("'") + KESTRO_NM + "' -D --defined-only '" + library + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol prints as address, type and name, and the name is the third field.
        // Lines with fewer fields, such as blank ones, are skipped.
        if (fields >> address >> type >> name) names.insert(name);
    }
    return names;
}

// The C functions kestro/library.h declares.
std::set<std::string> LibraryHeaderFunctions() {
    std::ifstream header(std::string(KESTRO_SOURCE_DIR) + "/include/kestro/library.h");
    std::stringstream text;
    text << header.rdbuf();
    std::set<std::string> names;
    // The regex iterator keeps positions inside this string, so it needs a named variable that
    // outlives the loop.
    const std::string all = text.str();
    // Matches by text alone: a kestro_ word followed by an opening parenthesis counts wherever it
    // stands in the header, comments included. Repeats collapse in the set.
    const std::regex declaration(R"(\b(kestro_\w+)\s*\()");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), declaration); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

bool IsDesktopLibrary(const std::string& soname) {
    // The whole name must match and ".so" must follow the listed stem, so libGL.so.1 matches while
    // libEGL.so.1 does not; for EGL the list has just libEGL_mesa. Being static, the pattern is
    // compiled once.
    static const std::regex desktop(
        R"(^(libjvm|libjawt|libSDL2.*|libX.*|libxcb.*|libwayland.*|libepoxy|libGL|libGLX|libOpenGL|libEGL_mesa|libgbm|libdrm|libkestro_desktop)\.so.*)");
    return std::regex_match(soname, desktop);
}

TEST(PhoneLibrary, NeedsNoJvmAndNoDesktopLibrary) {
    const auto needed = Needed(KESTRO_LIBRARY);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(needed.empty()) << "readelf gave no dynamic section for " << KESTRO_LIBRARY;
    for (const auto& soname : needed) EXPECT_FALSE(IsDesktopLibrary(soname)) << soname;
}

TEST(PhoneLibrary, TheDesktopLibraryListIsRecognised) {
    for (const char* soname : {"libjvm.so", "libSDL2-2.0.so.0", "libX11.so.6", "libepoxy.so.0", "libGL.so.1"})
        EXPECT_TRUE(IsDesktopLibrary(soname)) << soname;
    for (const char* soname : {"libcurl.so.4", "libEGL.so.1", "liblog.so", "libc.so.6"})
        EXPECT_FALSE(IsDesktopLibrary(soname)) << soname;
}

// Comparing whole sets catches both directions: a declared function that is not exported, and an
// extra symbol that leaks out.
TEST(PhoneLibrary, ExportsOnlyItsLoadHookAndTheLibraryHeadersFunctions) {
    auto expected = LibraryHeaderFunctions();
    ASSERT_FALSE(expected.empty()) << "no kestro_ function found in kestro/library.h";
    expected.insert("JNI_OnLoad");
    EXPECT_EQ(Exported(KESTRO_LIBRARY), expected);
}

TEST(PhoneLibrary, TheDesktopLibraryExportsTheSameAndStartsNoJvm) {
    auto expected = LibraryHeaderFunctions();
    expected.insert("JNI_OnLoad");
    EXPECT_EQ(Exported(KESTRO_DESKTOP_LIBRARY), expected);
    // A result of 0 from rfind at position 0 means the name starts with libjvm. Other desktop
    // libraries are allowed here.
    for (const auto& soname : Needed(KESTRO_DESKTOP_LIBRARY)) EXPECT_NE(soname.rfind("libjvm", 0), 0u) << soname;
}

}  // namespace

}  // namespace kestro::test
