// The content server against request names that try to reach beyond its folder: each is
// refused with 404 and the reason in its record, and the files inside keep being served.

#include "content_server/content_server.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using content::ContentServer;

// A served folder beside a secret file outside it.
class ContentServerFolder : public ::testing::Test {
protected:
    // Runs before each test body, so the served file and the file outside it are in place before a
    // case adds its links or pipes.
    void SetUp() override {
        fs::create_directories(folder / "portal");
        std::ofstream(folder / "portal" / "config.json") << R"({"inside":true})";
        std::ofstream(dir.path() / "secret.txt") << "outside the folder";
        server.ServeDirectory("/", folder);
    }
    // The result is empty when no response came back at all, so the tests assert on it before they
    // read the status. Certificate checks go against the CA file the server names.
    httplib::Result Get(const std::string& target) {
        httplib::SSLClient client("127.0.0.1", server.port());
        client.set_ca_cert_path(server.caFile().string());
        client.set_url_encode(false);  // the target goes out exactly as written
        return client.Get(target);
    }
    // Takes the first record whose path matches. An empty string means recorded without a refusal,
    // while "(no request)" means never recorded, so comparing with "" also proves the request
    // reached the records.
    std::string RefusalOf(const std::string& path) const {
        for (const auto& request : server.Requests())
            if (request.path == path) return request.refusal;
        return "(no request)";
    }

    // Order matters: folder is built from dir, and the server, declared last, is destroyed before
    // either.
    TempDir dir;
    fs::path folder = dir.path() / "content";
    ContentServer server;
};

struct HostileName {
    const char* name;
    const char* target;        // as sent
    // A std::string, since a decoded name may hold a NUL that would cut a C string short.
    std::string recordedPath;  // as the server decodes it
    // Called for every case with the served folder and the directory that holds both it and
    // secret.txt.
    void (*setUp)(const fs::path& folder, const fs::path& outside);
    std::string refusal;  // "{outside}" stands for the real path outside
};

void PrintTo(const HostileName& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
class HostileRequestName : public ContentServerFolder, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileRequestName, IsRefusedWithItsReasonAndTheFolderStillServes) {
    const HostileName& c = GetParam();
    c.setUp(folder, dir.path());
    const auto answer = Get(c.target);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body, "Not Found");
    std::string refusal = c.refusal;
    // The temporary directory is known only at run time. Its canonical form is used because the
    // record gives the real path, with links resolved. 9 is the length of "{outside}".
    if (const auto at = refusal.find("{outside}"); at != std::string::npos)
        refusal.replace(at, 9, fs::canonical(dir.path() / "secret.txt").string());
    EXPECT_EQ(RefusalOf(c.recordedPath), refusal);

    // After the refusal, an ordinary request must still succeed. Its record stays distinct from
    // the NUL cases, because std::string compares past the NUL.
    const auto inside = Get("/portal/config.json");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->status, 200);
    EXPECT_EQ(inside->body, R"({"inside":true})");
    EXPECT_EQ(RefusalOf("/portal/config.json"), "");
}

// Stands in where the name alone is hostile, as the test calls setUp unconditionally.
void Nothing(const fs::path&, const fs::path&) {}

// Paths with a NUL need explicit lengths: "/portal/config.json" is 19 characters, the NUL makes 20
// and ".png" makes 24.
const HostileName kHostileNames[] = {
    {"LinkToAFileOutside", "/portal/leak.json", "/portal/leak.json",
     [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside / "secret.txt", folder / "portal" / "leak.json");
     },
     "refused: its real path {outside} lies outside the served folder"},
    {"LinkToAFolderOutside", "/up/secret.txt", "/up/secret.txt",
     [](const fs::path& folder, const fs::path& outside) { fs::create_directory_symlink(outside, folder / "up"); },
     "refused: its real path {outside} lies outside the served folder"},
    {"EncodedNulBeforeAnExtension", "/portal/config.json%00.png", std::string("/portal/config.json\0.png", 24), Nothing,
     "refused: the name holds a NUL"},
    {"EncodedNulAtTheEnd", "/portal/config.json%00", std::string("/portal/config.json\0", 20), Nothing,
     "refused: the name holds a NUL"},
    {"EncodedDotsClimbingOut", "/%2e%2e/secret.txt", "/../secret.txt", Nothing,
     "refused: the path leaves the served folder"},
    {"NamedPipe", "/portal/pipe.json", "/portal/pipe.json",
     [](const fs::path& folder, const fs::path&) {
         // Opening a pipe for reading normally blocks until a writer appears, and none does here.
         ASSERT_EQ(::mkfifo((folder / "portal" / "pipe.json").c_str(), 0644), 0);
     },
     "refused: not a regular file"},
    {"DeviceLinkedIn", "/portal/zero.png", "/portal/zero.png",
     [](const fs::path& folder, const fs::path&) { fs::create_symlink("/dev/zero", folder / "portal" / "zero.png"); },
     "refused: its real path /dev/zero lies outside the served folder"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileRequestName, ::testing::ValuesIn(kHostileNames),
                         [](const auto& info) { return std::string(info.param.name); });

// Being a link is no ground for refusal; where it resolves to decides.
TEST_F(ContentServerFolder, ALinkThatStaysInsideTheFolderIsServed) {
    fs::create_symlink(folder / "portal" / "config.json", folder / "alias.json");
    const auto answer = Get("/alias.json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, R"({"inside":true})");
    EXPECT_EQ(RefusalOf("/alias.json"), "");
}

// The status equals that of a refusal, so only the empty reason tells them apart.
TEST_F(ContentServerFolder, AMissingFileIsNotFoundWithoutARefusal) {
    const auto answer = Get("/portal/missing.json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(RefusalOf("/portal/missing.json"), "");
}

}  // namespace

}  // namespace kestro::test
