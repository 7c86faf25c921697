/*
 * Keeps a JSON object of source path to port in the data directory; both functions read the file
 * afresh, and saving rewrites it whole with the other entries kept.
 */
#include "host/content_port.h"

#include <nlohmann/json.hpp>

#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

std::filesystem::path PortsFile(const std::filesystem::path& dataDir) { return dataDir / "preview-content-ports.json"; }

nlohmann::json ReadPorts(const std::filesystem::path& dataDir) {
    const auto text = platform::ReadTextFile(PortsFile(dataDir));
    // Malformed text parses to a discarded value, which isn't an object, so it counts as an empty
    // list.
    auto ports = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json::object();
    return ports.is_object() ? ports : nlohmann::json::object();
}

// Relative and absolute spellings of one source share a key, and the path need not exist.
std::string Key(const std::filesystem::path& source) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(source)).string();
}

}  // namespace

int KeptContentPort(const std::filesystem::path& dataDir, const std::filesystem::path& source) {
    const auto ports = ReadPorts(dataDir);
    const auto it = ports.find(Key(source));
    // Anything but an integer from 1 to 65535 reads as no kept port.
    return it != ports.end() && it->is_number_integer() && *it > 0 && *it < 65536 ? it->get<int>() : 0;
}

void KeepContentPort(const std::filesystem::path& dataDir, const std::filesystem::path& source, int port) {
    auto ports = ReadPorts(dataDir);
    if (ports.value(Key(source), 0) == port) return;
    ports[Key(source)] = port;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    platform::WriteTextFileAtomic(PortsFile(dataDir), ports.dump(2));
}

}  // namespace kestro::host
