/*
 * Collects the HTTP client's reports in one record under a mutex, so they may arrive on other
 * threads while Take empties it.
 */
#include "host/client_traffic.h"

#include <utility>

namespace kestro::host {

void ClientTraffic::RequestSent(const std::string&, const std::string&) {
    std::lock_guard lock(mutex_);
    ++taken_.sent;
}

void ClientTraffic::RequestDone(const platform::HttpExchange& exchange) {
    std::lock_guard lock(mutex_);
    taken_.done.push_back(exchange);
}

void ClientTraffic::ConnectionOpened(const std::string& origin, bool warmUp) {
    std::lock_guard lock(mutex_);
    taken_.opened.push_back({origin, warmUp});
}

ClientTraffic::Taken ClientTraffic::Take() {
    std::lock_guard lock(mutex_);
    // Swapping in an empty record under the lock means no report is lost or handed out twice.
    return std::exchange(taken_, {});
}

std::string ClientTraffic::FailedRequestIn(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Newest first. Successful requests are skipped, as an empty error would match every line.
    for (auto it = taken_.done.rbegin(); it != taken_.done.rend(); ++it)
        if (!it->error.empty() && line.find(it->error) != std::string::npos) return it->url;
    return {};
}

}  // namespace kestro::host
