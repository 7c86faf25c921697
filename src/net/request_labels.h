#pragma once

// The lines that precede a response body or a request's error text in the log.
namespace kestro::RequestLabels {
inline constexpr const char* kReceived = "Request done: ";
inline constexpr const char* kFailed = "Request failed: ";
inline constexpr const char* kUnmappable = "Cannot read the document: ";
}  // namespace kestro::RequestLabels
