#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kestro::engine {

// Deployment settings: read at start from a JSON settings file (an object of text values)
// and from the environment (KESTRO_ followed by the name in upper case, which wins).
// Secrets among them are never logged.
class Settings {
public:
    static Settings& Current();

    // Replaces every value with those of the file; false with *error set when unreadable.
    bool LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
    void LoadEnvironment();

    std::optional<std::string> Get(const std::string& name) const;
    std::string GetOr(const std::string& name, const std::string& fallback) const;
    // A whole number from 1 to `most`; the fallback (with a warning naming the setting) when
    // the value is absent, not a number or out of range.
    std::uint64_t GetWholeNumber(const std::string& name, std::uint64_t fallback,
                                 std::uint64_t most = UINT64_MAX) const;
    void Set(const std::string& name, std::string value);
    void Clear() { values_.clear(); }

private:
    std::map<std::string, std::string> values_;
};

// The setting names every part uses.
namespace setting {
inline constexpr const char* kPortalConfigUrl = "portal_config_url";
inline constexpr const char* kProgramConfigUrl = "program_config_url";
inline constexpr const char* kAnalyticsClass = "analytics_class";
inline constexpr const char* kDispatcherClass = "dispatcher_class";
inline constexpr const char* kPlayerClass = "player_class";
inline constexpr const char* kProgramAnalyticsClass = "program_analytics_class";
inline constexpr const char* kProgramDispatcherClass = "program_dispatcher_class";
inline constexpr const char* kClientId = "client_id";
inline constexpr const char* kSigningKey = "signing_key";
inline constexpr const char* kCaBundle = "ca_bundle";
// HTTP: "true" lets requests go to plain http (local development only); body limits in bytes;
// transfers running at once; connections opened ahead on the first request to an origin.
inline constexpr const char* kAllowPlainHttp = "allow_plain_http";
inline constexpr const char* kMaxDocumentBytes = "max_document_bytes";
inline constexpr const char* kMaxImageBytes = "max_image_bytes";
inline constexpr const char* kMaxVideoBytes = "max_video_bytes";
inline constexpr const char* kMaxDecodedBytes = "max_decoded_bytes";
inline constexpr const char* kMaxErrorBodyBytes = "max_error_body_bytes";
inline constexpr const char* kMaxTransfersInFlight = "max_transfers_in_flight";
inline constexpr const char* kHttpWarmConnections = "http_warm_connections";
// Camera-feed image tracking: consecutive frames seen before a marker is reported found, and
// consecutive frames missed before it is reported lost.
inline constexpr const char* kTrackingFoundFrames = "tracking_found_frames";
inline constexpr const char* kTrackingLostFrames = "tracking_lost_frames";
// Pictures: the largest width and height a decoded picture may have (checked from its header
// before anything is allocated).
inline constexpr const char* kImageMaxSide = "image_max_side";
// Pictures: the most bytes of decoded pixels the texture cache's pictures may hold at once.
inline constexpr const char* kMaxTextureBytes = "max_texture_bytes";
// The hunt scene's asset package address.
inline constexpr const char* kAssetBundleUrl = "asset_bundle_url";
// Asset packages: the most bytes all entries may inflate to, and the most entries.
inline constexpr const char* kPackageMaxBytes = "package_max_bytes";
inline constexpr const char* kPackageMaxEntries = "package_max_entries";
// Videos: the largest picture side prepared, and how many bytes of fetched clips are kept for
// the launch.
inline constexpr const char* kVideoMaxFrameSide = "video_max_frame_side";
inline constexpr const char* kMaxKeptVideoBytes = "max_kept_video_bytes";
// "false" runs the module as on a desktop machine instead of a phone.
inline constexpr const char* kIsAndroid = "is_android";
// Every name above: any other is a misspelling.
inline constexpr const char* kAllNames[] = {kPortalConfigUrl,
                                            kProgramConfigUrl,
                                            kAnalyticsClass,
                                            kDispatcherClass,
                                            kPlayerClass,
                                            kProgramAnalyticsClass,
                                            kProgramDispatcherClass,
                                            kClientId,
                                            kSigningKey,
                                            kCaBundle,
                                            kAllowPlainHttp,
                                            kMaxDocumentBytes,
                                            kMaxImageBytes,
                                            kMaxVideoBytes,
                                            kMaxDecodedBytes,
                                            kMaxErrorBodyBytes,
                                            kMaxTransfersInFlight,
                                            kHttpWarmConnections,
                                            kTrackingFoundFrames,
                                            kTrackingLostFrames,
                                            kImageMaxSide,
                                            kAssetBundleUrl,
                                            kPackageMaxBytes,
                                            kPackageMaxEntries,
                                            kVideoMaxFrameSide,
                                            kMaxKeptVideoBytes,
                                            kIsAndroid};
}  // namespace setting

}  // namespace kestro::engine
