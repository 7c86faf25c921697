/*
 * Builds the parts of a score request: the JSON body, the time stamp and the hex digest that signs
 * it. Body and Signature each take the user and input, so both must get the same values, and the
 * ts text passed to Signature must be the one sent with the request.
 */
#include "kestro/net/score_request.h"

#include "kestro/net/ascii_encoding.h"
#include "kestro/net/json_string.h"
#include "kestro/platform/crypto/sha512.h"

namespace kestro::ScoreRequest {

namespace {
const std::string kTargetName;
}

std::string Body(const User& user, const std::string& input) {
    return "{\"user\": {\"userName\":\"" + JsonStringContents(user.username) + "\",\"userEmail\":\"" +
           JsonStringContents(user.email) + "\",\"firstName\":\"" + JsonStringContents(user.firstName) +
           "\",\"lastName\":\"" + JsonStringContents(user.lastName) + "\",\"sessionId\":\"" +
           JsonStringContents(user.ombrixId) + "\",\"score\":{\"input\":\"" + JsonStringContents(input) +
           "\",\"targetName\":\"" + kTargetName + "\",\"valid\":true}}}";
}

std::int64_t TimeStamp(std::chrono::system_clock::time_point now) {
    // Drops the fraction: 1.9 s after the epoch gives 1.
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

std::string Signature(const User& user, const std::string& input, const std::string& signingKey,
                      const std::string& ts) {
    const std::string text = user.username + user.email + user.ombrixId + input + kTargetName + signingKey + ts;
    return platform::Sha512Hex(AsciiWithQuestionMarks(text));
}

}  // namespace kestro::ScoreRequest
