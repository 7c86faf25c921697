#pragma once

#include <string>

namespace kestro::platform {

// One request's outcome as the client saw it, whichever server answered.
struct HttpExchange {
    std::string method;
    std::string url;    // as asked for (a redirect's hops are the client's own)
    long status = 0;    // 0 when no answer came (refused, no connection)
    std::string error;  // empty on success
    std::size_t bytes = 0;
    std::string protocol;       // "HTTP/1.1", "HTTP/2"; empty when nothing was exchanged
    double milliseconds = 0.0;  // from the client taking the request up to its completion
};

// Told by an HTTP client of what it does, on the thread that calls its Send and Poll: each request
// as it is sent, each as it completes (in the network step, as its owner sees it), and each
// connection it opens, warm-ups included.
class HttpObserver {
public:
    virtual ~HttpObserver() = default;
    virtual void RequestSent(const std::string& method, const std::string& url) = 0;
    virtual void RequestDone(const HttpExchange& exchange) = 0;
    // origin: "https://host:port"; warmUp: opened ahead for the requests to come.
    virtual void ConnectionOpened(const std::string& origin, bool warmUp) = 0;
};

}  // namespace kestro::platform
