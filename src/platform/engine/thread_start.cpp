/*
 * Turns a failed thread launch into an error string: an exception from the std::thread constructor
 * becomes a reason, which is logged and returned.
 */
#include "kestro/platform/engine/thread_start.h"

#include <system_error>

#include "kestro/platform/engine/log.h"

namespace kestro::engine {

std::string StartThread(std::thread& thread, const std::string& what, std::function<void()> body) {
    std::string reason;
    try {
        thread = std::thread(std::move(body));
        return {};
    } catch (const std::system_error& e) {
        reason = e.code().message();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    // Success has already returned above, so this point is reached only after a catch.
    std::string error = what + ": cannot start a thread (" + reason + ")";
    LogError(error);
    return error;
}

}  // namespace kestro::engine
