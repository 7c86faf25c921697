/*
 * Runs nginx as a child process on a random loopback port, from a temporary directory holding its
 * configuration, certificate, served files and logs. The constructor fills that directory once,
 * then calls Start with a new port until one works. After that the object and the server share
 * only files: the Serve methods write below www, and Requests parses the access log. The
 * destructor ends the process and removes the directory.
 */
#include "support/http2_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "content_server/content_server.h"
#include "content_server/throwaway_ca.h"
#include "support/safety_deadline.h"

namespace kestro::test {

namespace fs = std::filesystem;

namespace {

// Below the ephemeral range, so that no client's own port takes it between the probe and
// nginx's bind; clear of the ports kept for running the host by hand.
constexpr int kFirstPort = 23000;
// Inclusive, as uniform_int_distribution can return both of its bounds.
constexpr int kLastPort = 32000;
// If nginx is missing, the attempts that reach exec end quickly with exit code 127, and why_ keeps
// the last message.
constexpr int kTries = 20;

// Binds without listening and lets go at once, so the answer can be out of date when nginx binds;
// Start covers that by noticing that its child has ended.
bool PortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// The null cipher writes the key unencrypted, so nginx can load it without a passphrase.
void WriteKeyPem(const fs::path& file, EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // data points into the BIO's own buffer and has no terminating zero, so it is copied by length
    // before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    content::WritePem(file, std::string(data, static_cast<std::size_t>(length)));
    BIO_free(bio);
}

// A file that does not exist yet reads as an empty string, which lets callers poll for files nginx
// has still to write.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path MakePrefix() {
    std::random_device rd;
    for (;;) {
        auto candidate = fs::temp_directory_path() / ("kestro-h2-" + std::to_string(rd()) + std::to_string(rd()));
        // False means the directory already exists, so another name is drawn and no two servers
        // share a prefix. Other errors throw instead of looping.
        if (fs::create_directory(candidate)) return candidate;
    }
}

// One process, no user switch, every path in the prefix: runs the same as root or not.
std::string Config(const fs::path& prefix, int port, const std::string& extra) {
    // Requests reads the log_format fields below back by position, so a change to their order or
    // number has to be made in both places.
    const std::string p = prefix.string();
    std::ostringstream out;
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p << "/nginx.pid;\n"
        << "error_log " << p << "/error.log warn;\n"
        << "events { worker_connections 512; }\n"
        << "http {\n"
        << "  log_format kestro '$connection $request_method $uri $status $server_protocol $msec $request_time';\n"
        << "  access_log " << p << "/access.log kestro;\n"
        << "  client_body_temp_path " << p << "/body;\n  proxy_temp_path " << p << "/proxy;\n"
        << "  fastcgi_temp_path " << p << "/fastcgi;\n  uwsgi_temp_path " << p << "/uwsgi;\n"
        << "  scgi_temp_path " << p << "/scgi;\n"
        << "  types { application/json json; image/png png; image/jpeg jpg; text/plain txt; video/mp4 mp4; }\n"
        << "  default_type application/octet-stream;\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port << " ssl http2;\n"
        << "    ssl_certificate " << p << "/cert.pem;\n    ssl_certificate_key " << p
        << "/key.pem;\n"
        // As a CDN does: TLS 1.3 has one round trip in its handshake; nginx 1.22 offers only
        // TLS 1.2, with two, unless asked.
        << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
        << "    root " << p << "/www;\n"
        << extra << "\n"
        << "  }\n}\n";
    return out.str();
}

}  // namespace

Http2Server::Http2Server(const std::string& extraServerConfig) : prefix_(MakePrefix()) {
    // The CA object ends with this constructor; clients verify the server through the PEM kept at
    // caFile_.
    content::CertificateAuthority ca("Kestro Test HTTP/2 CA");
    const content::IssuedCertificate leaf = ca.Issue();
    caFile_ = prefix_ / "ca.pem";
    content::WritePem(caFile_, ca.pem());
    content::WritePem(prefix_ / "cert.pem", leaf.pem());
    // The key and certificate must be on disk before Start, because nginx loads them as it starts.
    WriteKeyPem(prefix_ / "key.pem", leaf.key.get());
    fs::create_directories(prefix_ / "www");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> ports(kFirstPort, kLastPort);
    for (int i = 0; i < kTries; ++i) {
        port_ = ports(random);
        if (Start(extraServerConfig)) return;
    }
}

bool Http2Server::Start(const std::string& extraServerConfig) {
    if (!PortIsFree(port_)) return false;
    const fs::path config = prefix_ / "nginx.conf";
    std::ofstream(config) << Config(prefix_, port_, extraServerConfig);
    const pid_t pid = ::fork();
    // The child either becomes nginx or leaves through _exit, which skips the exit handlers and
    // stream flushing it inherited from the test process.
    if (pid == 0) {
        // Holds none of the caller's descriptors: its output goes to its error log.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
        ::execl("/usr/sbin/nginx", "nginx", "-p", prefix_.c_str(), "-e", (prefix_ / "error.log").c_str(), "-c",
                config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return false;
    // nginx writes its pid file once it listens; it is gone when the port was taken meanwhile
    // or nginx is missing. Bounded.
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG this gives 0 while the child runs and its pid once it has ended. That call
        // also reaps it, so this path needs no kill.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            why_ = "/usr/sbin/nginx ended before listening on port " + std::to_string(port_) + ": " +
                   ReadAll(prefix_ / "error.log");
            return false;
        }
        // The match works because "daemon off" keeps nginx in the forked process. Comparing the
        // newline too rejects an empty or half-written file: pid 4321 needs exactly "4321" and a
        // line end. A file left by an earlier try holds a different pid.
        if (ReadAll(prefix_ / "nginx.pid") == std::to_string(pid) + "\n") {
            // Set only once nginx listens, so running() and the destructor ignore failed tries.
            pid_ = pid;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    why_ = "nginx did not listen within 10 s";
    return false;
}

Http2Server::~Http2Server() {
    if (pid_ > 0) {
        // Not SIGTERM: nginx without a master process checks for it only between event waits, so
        // one arriving just before an idle wait is never seen. The server keeps nothing to flush.
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The process is already reaped, so nothing writes here during the removal. The error_code
    // form reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(prefix_, ec);
}

std::string Http2Server::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

void Http2Server::ServeDirectory(const std::string& prefix, const fs::path& dir, const std::string& serverUrl) {
    const fs::path target = prefix_ / "www" / fs::path(prefix).relative_path();
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const fs::path out = target / fs::relative(entry.path(), dir);
        // ofstream does not create missing directories, so nested files need their parents made
        // first.
        fs::create_directories(out.parent_path());
        const auto body = content::ServedFileBody(entry.path(), serverUrl.empty() ? baseUrl() : serverUrl);
        std::ofstream(out, std::ios::binary) << body.value_or("");
    }
}

void Http2Server::ServeText(const std::string& path, const std::string& body) {
    const fs::path out = prefix_ / "www" / fs::path(path).relative_path();
    fs::create_directories(out.parent_path());
    std::ofstream(out, std::ios::binary) << body;
}

std::vector<LoggedRequest> Http2Server::Requests() const {
    std::vector<LoggedRequest> requests;
    std::istringstream lines(ReadAll(prefix_ / "access.log"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        LoggedRequest request;
        double endSeconds = 0, seconds = 0;
        fields >> request.connection >> request.method >> request.path >> request.status >> request.protocol >>
            endSeconds >> seconds;
        // The log gives the end time and the duration in seconds. An end of 1700.250 with a
        // duration of 0.040 becomes endMs 1700250 and startMs 1700210.
        request.endMs = endSeconds * 1000.0;
        request.startMs = request.endMs - seconds * 1000.0;
        requests.push_back(std::move(request));
    }
    return requests;
}

// At the deadline it returns whatever has been logged, so the result can hold fewer than count
// entries and callers should check its size.
std::vector<LoggedRequest> Http2Server::WaitForRequests(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    auto requests = Requests();
    while (requests.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        requests = Requests();
    }
    return requests;
}

}  // namespace kestro::test
