/*
 * Checks the user profile fetcher: the GET that loading the scene starts, the POST that writes a
 * profile, and the recording of checkpoints in memory. The fixture serves one path whose answer
 * depends on the method, and LoadProfile waits for the fetcher's log line before a test touches
 * the model. Requests are read back from the server's record and filtered by method. One test
 * replaces the server with a raw socket listener, since it has to see a header with an empty value
 * exactly as sent; it also needs plain HTTP to be allowed before the world exists.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <string>
#include <vector>

#include "kestro/net/program_config.h"
#include "kestro/net/user_profile_data_fetcher.h"
#include "net_fixture.h"

namespace kestro::test {

namespace {

using kestro::content::RecordedRequest;
using kestro::content::Response;
using kestro::test::NetTest;
using kestro::test::Reply;

const char* kTicket = "tkt-5f2c9a-secret";

class UserProfileTest : public NetTest {
protected:
    // GET answers `profile`; POST answers `write`.
    void ServeProfile(std::string profile, Response write = Reply(201, "ok", 0, "text/plain")) {
        ServeProgramConfig();
        // The handler is kept by the server and runs after this function has returned, so it owns
        // its copies of both answers.
        server.ServeHandler("/profile", [profile = std::move(profile), write](const RecordedRequest& r) {
            return r.method == "POST" ? write : Reply(200, profile);
        });
    }

    // Adds Config next to the fetcher, since the profile address comes from the configuration
    // document. On return the GET has been answered, so the model may be read.
    UserProfileDataFetcher& LoadProfile() {
        UserProfileDataFetcher* made = nullptr;
        Load([&](engine::Scene& s) {
            Add<GamedayProgram::Config>(s, "Config");
            made = &Add<UserProfileDataFetcher>(s, "Profile");
        });
        EXPECT_TRUE(world.TickUntil([&] { return log().Contains("user profile fetcher"); }));
        return *made;
    }

    // Returns copies in the order of the server's record. Callers use at(0), which throws on an
    // empty list instead of reading past its end.
    std::vector<RecordedRequest> RequestsTo(const std::string& method) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server.Requests())
            if (r.path == "/profile" && r.method == method) out.push_back(r);
        return out;
    }

    // UserProgress can be absent and is dereferenced without a check, so the caller has to know
    // that it is present.
    static std::vector<std::string> Names(const UserProfileDataModel& m) {
        std::vector<std::string> out;
        for (const auto& c : m.UserProgress->checkpoints) out.push_back(c.name);
        return out;
    }
};

// The fixture server's HTTP library drops headers with an empty value, so this request goes
// to a bare loopback listener that keeps the request head exactly as it arrived.
class RawHttpCapture {
public:
    // The socket is bound and listening before the thread starts, so a client can connect as soon
    // as the constructor returns. One connection is served.
    explicit RawHttpCapture(std::string body) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system for any free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The chosen port is known only after binding, so it is read back here for url().
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 1);
        thread_ = std::thread([this, body = std::move(body)] {
            // Blocks until a client connects; a negative result, as when the destructor shuts the
            // socket down, ends the thread.
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::string head;
            char buffer[1024];
            // The head may arrive in several pieces, so reading goes on until the blank line that
            // ends it, or until the peer closes or an error occurs.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Stored before the reply is sent, so a test that has seen the response handled
                // finds the complete head.
                std::lock_guard lock(mutex_);
                head_ = head;
            }
            // Content-Length is taken from the body's size, so the client knows where the answer
            // ends.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(client, reply.data(), reply.size(), 0);
            ::close(client);
        });
    }
    // Shutting the socket down wakes a thread still waiting in accept, without which join would
    // not return if no client came. The join itself is required: destroying a running std::thread
    // ends the program.
    ~RawHttpCapture() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/profile"; }
    std::string head() const {
        std::lock_guard lock(mutex_);
        return head_;
    }

private:
    int fd_ = -1;
    // Written before the thread starts and not changed afterwards, so url() reads it without the
    // lock.
    int port_ = 0;
    // Assigned in the constructor's body, when the mutex and the string declared below already
    // exist.
    std::thread thread_;
    mutable std::mutex mutex_;
    // Written by the thread and read by the test, both under mutex_.
    std::string head_;
};

// The bare listener speaks plain http, which the world's client then allows (set before the
// world is made).
struct PlainHttpAllowed {
    PlainHttpAllowed() { engine::Settings::Current().Set(engine::setting::kAllowPlainHttp, "true"); }
};
// Base classes are constructed in the order listed, so PlainHttpAllowed has to stay first.
class UserProfileRawTest : PlainHttpAllowed, public UserProfileTest {};

TEST_F(UserProfileRawTest, WithoutTicketTheProfileIsStillRequestedWithAnEmptyTicketHeader) {
    RawHttpCapture capture(R"({"Entry":[{"Key":"team","Value":"home"}]})");
    // Points the profile address at the raw listener; the fixture server supplies only the
    // configuration.
    server.ServeText("/config.json", R"({"endpoints":{"ssoProfile":")" + capture.url() + R"("}})");
    UserProfileDataFetcher* profile = nullptr;
    Load([&](engine::Scene& s) {
        Add<GamedayProgram::Config>(s, "Config");
        profile = &Add<UserProfileDataFetcher>(s, "Profile");
    });
    // Checked right after loading: the missing ticket is reported, yet the request still goes out.
    EXPECT_TRUE(log().Contains("SSO Ticket missing!"));
    ASSERT_TRUE(world.TickUntil([&] { return log().Contains("user profile fetcher"); }));

    const std::string head = capture.head();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(head.rfind("GET /profile HTTP/1.1\r\n", 0), 0u) << head;
    // The line breaks on both sides pin the header down to a name and a colon with nothing after
    // it.
    const auto ticket = head.find("\r\nX-Ombrix-Ticket:\r\n");
    const auto accept = head.find("\r\nAccept: application/json\r\n");
    ASSERT_NE(ticket, std::string::npos) << head;
    ASSERT_NE(accept, std::string::npos) << head;
    EXPECT_LT(ticket, accept);
    ASSERT_EQ(profile->model.Entry.size(), 1u);
    EXPECT_EQ(profile->model.Entry[0].Value, "home");
    // Nothing was stored for the user, so both fields hold their placeholder texts.
    EXPECT_EQ(profile->username, "UserNameIsNotDefined");
    EXPECT_EQ(profile->email, "EmailIsNotDefined");
}

TEST_F(UserProfileTest, TicketTravelsInHeadersOnlyAndNeverInTheLog) {
    world.store().SetString("sso_ticket", kTicket);
    ServeProfile(R"({"UserProgress":{"checkpoints":[]}})");
    auto& profile = LoadProfile();
    profile.StartRoutine(profile.Post(R"({"progress":1})"));
    ASSERT_TRUE(world.TickUntil([&] { return log().Contains("201: ok"); }));

    EXPECT_FALSE(log().Contains("SSO Ticket missing!"));
    EXPECT_EQ(RequestsTo("GET").at(0).headers.at("X-Ombrix-Ticket"), kTicket);
    EXPECT_EQ(RequestsTo("POST").at(0).headers.at("X-Ombrix-Ticket"), kTicket);
    // Runs after a GET and a POST have both carried the ticket, so the logging of either would
    // show up here.
    for (const auto& line : log().Texts()) EXPECT_EQ(line.find(kTicket), std::string::npos) << line;
}

TEST_F(UserProfileTest, RecordedCheckpointJoinsTheProgressInOrder) {
    ServeProfile(R"({"UserProgress":{"checkpoints":[{"name":"Gate","timestamp":1},{"name":"Stand","timestamp":2}]}})");
    auto& profile = LoadProfile();
    profile.PostCheckpointToUserProfile("Tunnel", 1704067200);

    ASSERT_TRUE(profile.model.UserProgress);
    EXPECT_EQ(Names(profile.model), (std::vector<std::string>{"Gate", "Stand", "Tunnel"}));
    EXPECT_EQ(profile.model.UserProgress->checkpoints[2].timestamp, 1704067200);
    // The fetcher exposes both model and Model; the new checkpoint has to be visible through
    // either.
    EXPECT_EQ(Names(UserProfileDataFetcher::Instance->Model), Names(profile.model));
    EXPECT_TRUE(RequestsTo("POST").empty()) << "recording sends nothing";
}

TEST_F(UserProfileTest, RecordingWithoutProgressRecordChangesNothing) {
    ServeProfile(R"({"Entry":[]})");
    auto& profile = LoadProfile();
    profile.PostCheckpointToUserProfile("Tunnel", 1);
    // The record stays absent: recording a checkpoint does not create one.
    EXPECT_FALSE(profile.model.UserProgress);
}

TEST_F(UserProfileTest, ProfileWriteSendsTheDocumentAndLogsStatusAndBody) {
    world.store().SetString("sso_ticket", kTicket);
    ServeProfile("{}");
    auto& profile = LoadProfile();
    const std::string document = R"({"UserProgress":{"checkpoints":[{"name":"Zoë","timestamp":3}]}})";
    profile.StartRoutine(profile.Post(document));
    ASSERT_TRUE(world.TickUntil([&] { return log().Contains("201: ok"); }));

    const auto posts = RequestsTo("POST");
    ASSERT_EQ(posts.size(), 1u);
    // Compared as exact text with a non-ASCII name, so the document has to travel as given,
    // without being rewritten.
    EXPECT_EQ(posts[0].body, document);
    EXPECT_EQ(posts[0].headers.at("Content-Type"), "application/json");
    EXPECT_EQ(posts[0].headers.at("Accept"), "application/json");
}

TEST_F(UserProfileTest, FailedProfileWriteIsLogged) {
    ServeProfile("{}", Reply(500, "down"));
    auto& profile = LoadProfile();
    profile.StartRoutine(profile.Post("{}"));
    ASSERT_TRUE(world.TickUntil([&] { return log().Contains("500 Internal Server Error"); }));
    // A successful write logs status and body in this form; a failed one must not.
    EXPECT_FALSE(log().Contains("500: down"));
}

}  // namespace

}  // namespace kestro::test
