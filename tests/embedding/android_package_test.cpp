// kestro-player.aar opened as an Android build would: each part there, and keep rules for every
// class and member the native side finds by name.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "kestro/embedding/java_door_names.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

// Every entry of a zip archive held in memory, by name.
std::optional<std::map<std::string, std::string>> Entries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the buffer with the caller: `bytes` has to stay alive until the
    // archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // The archive takes over the source only when it opens, so after a failure it must be
        // freed here. Otherwise zip_close releases it.
        if (source) zip_source_free(source);
        return std::nullopt;
    }
    std::map<std::string, std::string> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, i, 0, &stat) != 0) continue;
        std::string content(stat.size, '\0');
        if (zip_file_t* file = zip_fopen_index(archive, i, 0)) {
            zip_fread(file, content.data(), stat.size);
            zip_fclose(file);
        }
        // Folder entries are kept too, with a name that ends in a slash and no content. Of two
        // entries with the same name the later one stays.
        entries[stat.name] = std::move(content);
    }
    zip_close(archive);
    return entries;
}

// A file that cannot be opened gives an empty text.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// JNI writes class names with slashes and keep rules write them with dots: a/b/C becomes a.b.C.
std::string Dotted(std::string jniName) {
    for (char& c : jniName)
        if (c == '/') c = '.';
    return jniName;
}

// The body of the -keep rule for a class; empty when there is none.
std::string KeepRule(const std::string& rules, const std::string& className) {
    // The dots in the name are escaped so that each matches only a dot. The captured body ends at
    // the first closing brace.
    const std::regex rule("-keep class " + std::regex_replace(className, std::regex(R"(\.)"), R"(\.)") +
                          R"(\s*\{([^}]*)\})");
    std::smatch m;
    return std::regex_search(rules, m, rule) ? m[1].str() : std::string();
}

class AndroidPackage : public ::testing::Test {
protected:
    // Unpacks the archive anew for each test. A failed assertion here also keeps the test body
    // from running.
    void SetUp() override {
        auto entries = Entries(FileText(KESTRO_AAR));
        ASSERT_TRUE(entries) << KESTRO_AAR << " is not a zip archive";
        aar_ = std::move(*entries);
    }
    std::map<std::string, std::string> aar_;
};

TEST_F(AndroidPackage, HoldsTheDoorsClassesButNotTheDesktopSimulation) {
    // Checked before the lookup, because operator[] would add an empty entry for a missing name.
    ASSERT_TRUE(aar_.count("classes.jar"));
    // A jar is a zip archive as well, so the same reader opens the one inside the other.
    const auto classes = Entries(aar_["classes.jar"]);
    ASSERT_TRUE(classes) << "classes.jar is not a jar";
    // These constants use slashes, just like paths in a jar, so only the extension has to be
    // added.
    for (const char* name : {kestro::embedding::kPlayerClass, kestro::embedding::kEventsClass})
        EXPECT_TRUE(classes->count(std::string(name) + ".class")) << name;
    // The Java compiler puts a nested type into a class file of its own, named with a dollar sign.
    EXPECT_TRUE(classes->count("com/kestro/player/KestroPlayer$Listener.class"));
    EXPECT_FALSE(classes->count(std::string(kestro::embedding::kSimulationClass) + ".class"))
        << "the desktop simulation stays out of the product";
}

TEST_F(AndroidPackage, TheManifestAsksForTheCameraTheArFeatureAndAMinimumLevel) {
    // In an AAR the manifest is plain XML text, unlike the binary form in an APK, so it can be
    // searched as a string.
    const std::string& manifest = aar_["AndroidManifest.xml"];
    EXPECT_NE(manifest.find("package=\"com.kestro.player\""), std::string::npos) << manifest;
    EXPECT_TRUE(std::regex_search(manifest, std::regex(R"(android:minSdkVersion="\d+")"))) << manifest;
    EXPECT_NE(manifest.find("android.permission.CAMERA"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("android.hardware.camera.ar"), std::string::npos) << manifest;
    // The upper 16 bits hold the major version and the lower 16 the minor one, so this asks for
    // OpenGL ES 3.0.
    EXPECT_NE(manifest.find("android:glEsVersion=\"0x00030000\""), std::string::npos) << manifest;
}

TEST_F(AndroidPackage, KeepsEveryClassAndMemberTheNativeSideFindsByName) {
    ASSERT_TRUE(aar_.count("proguard.txt"));
    const std::string& rules = aar_["proguard.txt"];
    EXPECT_NE(KeepRule(rules, Dotted(kestro::embedding::kPlayerClass)).find("native <methods>;"), std::string::npos)
        << "the natives JNI_OnLoad registers by name\n"
        << rules;
    // With no rule for the class this is empty, and each method below then fails with its own
    // message.
    const std::string events = KeepRule(rules, Dotted(kestro::embedding::kEventsClass));
    // Goes through the native side's own table, so a method added there without a keep rule fails
    // here. The word boundary and the bracket demand the whole name: for "foo", neither "barfoo("
    // nor "foobar(" will do.
    for (const auto& method : kestro::embedding::kEventMethods)
        EXPECT_TRUE(std::regex_search(events, std::regex(std::string(R"(\b)") + method.name + R"(\()")))
            << method.name << " is called by name and must be kept\n"
            << rules;
}

TEST_F(AndroidPackage, ShipsThePackagedClipsAsAssetsAndTheNativeSlot) {
    int clips = 0;
    // Only the top level of the folder is listed, and each entry must be in the archive byte for
    // byte.
    for (const auto& entry : fs::directory_iterator(fs::path(KESTRO_SOURCE_DIR) / "content" / "packaged")) {
        const std::string name = "assets/kestro/packaged/" + entry.path().filename().string();
        ASSERT_TRUE(aar_.count(name)) << name;
        EXPECT_EQ(aar_[name], FileText(entry.path())) << name;
        ++clips;
    }
    // Without this, an empty source folder would pass with nothing compared.
    EXPECT_GT(clips, 0);
    EXPECT_TRUE(aar_.count("jni/arm64-v8a/")) << "the slot an NDK build of libkestro.so fills";
    EXPECT_TRUE(aar_.count("R.txt"));
}

}  // namespace

}  // namespace kestro::test
