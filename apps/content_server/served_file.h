#pragma once

#include <filesystem>
#include <string>

namespace kestro::content {

// The file a request path names below a served folder, or why none is served: a name that
// holds a NUL (sent as is or as "%00"), a path that climbs out of the folder, a link whose
// real path lies outside it, anything that is not a regular file. Missing files are neither.
struct ServedFile {
    std::filesystem::path file;  // the real path; empty when nothing is served
    std::string refusal;         // why a file that may exist is not served; "" when it is, or is missing
};

// The reason a request target or its decoded path is refused for the NUL it holds; "" when it holds none.
std::string NulRefusal(const std::string& target, const std::string& path);

// `relative` is the decoded request path below the folder's prefix.
ServedFile FindServedFile(const std::filesystem::path& folder, const std::string& relative);

}  // namespace kestro::content
