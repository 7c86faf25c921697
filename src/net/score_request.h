#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The pieces of the signed score request.
namespace kestro::ScoreRequest {

struct User {
    std::string username;
    std::string email;
    std::string ombrixId;
    std::string firstName;
    std::string lastName;
};

// The JSON body; the target name is always empty and valid always true.
std::string Body(const User& user, const std::string& input);

// Whole seconds since 1970-01-01 00:00:00 UTC, truncated toward zero. Kept 64 bits wide so
// that a clock past 2038 gives the true count rather than a wrapped one.
std::int64_t TimeStamp(std::chrono::system_clock::time_point now);

// SHA-512 (lower-case hex) of username, email, ombrixId, input, the empty target name, the
// signing key and ts, joined without separators and encoded as ASCII with '?' for the rest.
std::string Signature(const User& user, const std::string& input, const std::string& signingKey, const std::string& ts);

}  // namespace kestro::ScoreRequest
