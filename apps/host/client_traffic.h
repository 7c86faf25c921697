#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kestro/platform/http/http_observer.h"

namespace kestro::host {

// What the module's own HTTP client did, whichever server answered: kept until the observer takes
// it after each frame.
class ClientTraffic final : public platform::HttpObserver {
public:
    struct Connection {
        std::string origin;
        bool warmUp = false;
    };
    struct Taken {
        int sent = 0;
        std::vector<platform::HttpExchange> done;
        std::vector<Connection> opened;
    };

    void RequestSent(const std::string& method, const std::string& url) override;
    void RequestDone(const platform::HttpExchange& exchange) override;
    void ConnectionOpened(const std::string& origin, bool warmUp) override;

    // Everything since the last call.
    Taken Take();
    // The address of the latest request not yet taken that failed with an error the line holds:
    // the module's failure lines ("Request failed: 404 Not Found") often name only the error.
    std::string FailedRequestIn(const std::string& line);

private:
    std::mutex mutex_;
    Taken taken_;
};

}  // namespace kestro::host
