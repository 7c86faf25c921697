#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestro::test {

// One request as the HTTP/2 server logged it.
struct LoggedRequest {
    std::string connection;  // the server's serial number of the connection it came on
    std::string method;
    std::string path;
    int status = 0;
    std::string protocol;  // "HTTP/2.0", "HTTP/1.1"
    double startMs = 0;    // on the server's clock, from the request's first byte
    double endMs = 0;      // to the answer's last
};

// Debian's nginx serving files over HTTPS with HTTP/2 (and HTTP/1.1 to clients that do not
// offer it) on 127.0.0.1, its certificate from a throwaway CA of its own. It runs as one
// process of the caller's user, in a temporary prefix, and is stopped when this is destroyed.
class Http2Server {
public:
    // extraServerConfig: directives added to the server block ("location ... { ... }").
    explicit Http2Server(const std::string& extraServerConfig = {});
    ~Http2Server();
    Http2Server(const Http2Server&) = delete;
    Http2Server& operator=(const Http2Server&) = delete;

    // False when nginx could not be started; why() says what it printed.
    bool running() const { return pid_ > 0; }
    const std::string& why() const { return why_; }

    std::string baseUrl() const;  // "https://127.0.0.1:PORT"
    int port() const { return port_; }
    const std::filesystem::path& caFile() const { return caFile_; }

    // Files below dir answer under prefix ("/content"); text files have "${server}" replaced
    // by serverUrl, or by baseUrl() when it is empty. Copied, so later changes to dir are not seen.
    void ServeDirectory(const std::string& prefix, const std::filesystem::path& dir, const std::string& serverUrl = {});
    void ServeText(const std::string& path, const std::string& body);

    // Every request answered so far, in the order they ended.
    std::vector<LoggedRequest> Requests() const;
    // The same once at least count are logged (nginx logs a request just after answering it),
    // or after 10 s.
    std::vector<LoggedRequest> WaitForRequests(std::size_t count) const;

private:
    bool Start(const std::string& extraServerConfig);

    std::filesystem::path prefix_;
    std::filesystem::path caFile_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string why_;
};

}  // namespace kestro::test
