#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestro::content {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;  // without the leading '?', as sent
    std::map<std::string, std::string> headers;
    std::string body;
    int status = 0;         // what the server answered; 0 until it answers (or never answers)
    std::size_t bytes = 0;  // body bytes it sent (half the body for a cut-off answer)
    int clientPort = 0;     // the connection's port on the client's side
    std::string refusal;    // why the server would not serve what was asked for; "" when it did
    bool ended = false;     // a made body (generatedBytes, gzip) is sent whole or its connection dropped it
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;                             // wait before answering
    bool cutOff = false;                         // announce the full length, send half the body, close
    bool neverAnswer = false;                    // hold the connection until the server stops
    std::map<std::string, std::string> headers;  // extra response headers
    // Instead of body: this many bytes of filler made while they are sent, never held whole.
    std::size_t generatedBytes = 0;
    bool chunked = false;  // send the body without announcing its length
    // Send the body (or the filler, as zero bytes) gzip-compressed, with Content-Encoding:
    // gzip and no announced length: a small answer that inflates to generatedBytes.
    bool gzip = false;
};

// A file as a directory serves it: text files with "${server}" replaced by serverUrl; none
// when it cannot be read.
std::optional<std::string> ServedFileBody(const std::filesystem::path& file, const std::string& serverUrl);

// An HTTPS server on 127.0.0.1 (ephemeral port) whose certificate comes from a throwaway CA
// made for it: the desktop host's content server and the tests' fixture. Every request is
// recorded. Routes are exact paths; a directory may be served below a prefix. Unknown paths
// answer 404.
class ContentServer {
public:
    struct Options {
        // Certificate names: by default DNS:localhost and IP:127.0.0.1.
        std::vector<std::string> dnsNames{"localhost"};
        bool includeLoopbackIp = true;
        // Sign the server's certificate by an intermediate CA (below the CA of caFile) that the
        // server sends along with it, as public servers do.
        bool withIntermediate = false;
        // 0: any free port. A port that is taken is an error: a cache keyed by address needs this one.
        int port = 0;
        // Plain http instead of https (no certificate; baseUrl starts with "http://").
        bool plainHttp = false;
    };
    ContentServer();
    explicit ContentServer(Options options);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // "https://127.0.0.1:PORT" ("http://..." for a plain-http server)
    std::string baseUrl() const;
    int port() const;
    // PEM file of the CA that signed the server's certificate (for the client's CA bundle).
    const std::filesystem::path& caFile() const;

    void Serve(const std::string& path, Response response);
    void ServeText(const std::string& path, const std::string& body, int status = 200,
                   const std::string& contentType = "application/json");
    void ServeBytes(const std::string& path, const std::vector<unsigned char>& body, const std::string& contentType);
    void ServeHandler(const std::string& path, std::function<Response(const RecordedRequest&)> handler);
    // Answers with a redirect of that status to location (an absolute address or a path).
    void ServeRedirect(const std::string& path, const std::string& location, int status = 302);
    // Files below dir answer under prefix ("/content"); text files have "${server}" replaced
    // by serverUrl, or by baseUrl() when it is empty (a relay in front of the server gives its own).
    // Only regular files whose real path lies below dir are served; anything else answers 404
    // with the reason in the request's record.
    void ServeDirectory(const std::string& prefix, const std::filesystem::path& dir, const std::string& serverUrl = {});

    // Every request but "OPTIONS *" (about the server itself), which answers 204 and is kept
    // apart in ServerRequests.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> ServerRequests() const;
    // The requests from the first-th on (none when there are not that many).
    std::vector<RecordedRequest> RequestsFrom(std::size_t first) const;
    int CountRequests(const std::string& path) const;
    // Answers held back on purpose right now: waiting out their delayMs, or never answered.
    int HeldAnswers() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestro::content
