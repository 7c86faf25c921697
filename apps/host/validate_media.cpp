/*
 * Finds the pictures and clips behind a document's addresses and reports what is wrong with them.
 * The constructor fixes the folders to search and builds the clip probe and, when online, the HTTP
 * client. Check() and LoadPicture() both go through Fetch(), which applies the address rules, then
 * turns to the disk or the network; pictures are decoded from bytes, while clips are handed to the
 * probe by path or address. Fetch() also keeps the counts that Summarise() reports, so that call
 * belongs after the last check.
 */
#include "host/validate_media.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/served_digests.h"
#include "host/validate_addresses.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/media/media_probe.h"
#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

constexpr const char* kServerToken = "${server}/";
// Limits a picture transfer and a clip probe alike. The messages spell out "30 s" as text, so they
// must change with this value.
constexpr auto kOnlineWait = std::chrono::seconds(30);

// Alpha is the fourth byte of each RGBA32 pixel, so the loop looks at bytes 3, 7, 11 and so on and
// stops at the first that is not 0. A picture in another format never counts as transparent.
bool FullyTransparent(const engine::Texture& picture) {
    if (picture.format() != engine::TextureFormat::RGBA32) return false;
    const auto& p = picture.pixels();
    for (std::size_t i = 3; i < p.size(); i += 4)
        if (p[i] != 0) return false;
    return true;
}

std::string Size(platform::ImageSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

// The probe is made in either case, because local clips need it too; http stays null unless online
// checks were asked for.
struct MediaChecker::Online {
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<platform::MediaProbe> probe;
};

// What a source holds: a local file, or the bytes fetched from an https address.
struct MediaChecker::Fetched {
    std::string media;  // what the clip probe opens: a path or the address
    std::vector<std::uint8_t> bytes;
};

MediaChecker::MediaChecker(MediaSources sources) : sources_(std::move(sources)) {
    if (!sources_.contentDir.empty()) {
        searched_.push_back(std::filesystem::absolute(sources_.contentDir));
    } else if (!sources_.documentDir.empty()) {
        // Goes from the document's folder up to the root, which is its own parent and ends the
        // loop: /a/b gives /a/b, /a and /. The nearest folder comes first and so wins in Local().
        // The last one contains all the others, which is why back() can serve below as the probe's
        // packaged folder.
        for (auto dir = std::filesystem::absolute(sources_.documentDir);; dir = dir.parent_path()) {
            searched_.push_back(dir);
            if (dir == dir.parent_path()) break;
        }
    }
    online_ = std::make_unique<Online>();
    const std::string caBundle = engine::Settings::Current().GetOr(engine::setting::kCaBundle, "");
    backends::media::MediaProbeOptions probeOptions;
    probeOptions.caFile = caBundle;
    // The clips validate looks at are the developer's own files below the folders it searches.
    if (!searched_.empty()) probeOptions.packagedFolder = searched_.back();
    online_->probe = backends::media::MakeFfmpegMediaProbe(probeOptions);
    if (sources_.online) {
        platform::HttpClientOptions httpOptions;
        httpOptions.caBundlePath = caBundle;
        online_->http = backends::http::MakeCurlHttpClient(httpOptions);
    }
}

// Defined here because Online is incomplete in the header, and unique_ptr needs the full type to
// delete it.
MediaChecker::~MediaChecker() = default;

// Gives the first existing file in the order of searched_. ResolveInside is asked for each folder
// separately, so a path that does not resolve in one can still be found in the next.
std::optional<std::filesystem::path> MediaChecker::Local(const std::string& url) const {
    if (!url.starts_with(kServerToken)) return std::nullopt;
    const std::string relative = url.substr(std::string(kServerToken).size());
    for (const auto& dir : searched_)
        if (auto file = platform::ResolveInside(dir, relative); file && platform::FileExists(*file)) return file;
    return std::nullopt;
}

// Null means there is nothing to look at, and the reason is already recorded, either as an error
// at path or in unchecked_. Callers therefore return without adding a finding of their own.
std::unique_ptr<MediaChecker::Fetched> MediaChecker::Fetch(const std::string& url, MediaKind kind,
                                                           const std::string& path, FindingList& out) {
    const auto use = kind == MediaKind::Picture ? AddressUse::Fetched : AddressUse::Played;
    // Comes before any disk or network access, so a refused address gives the refusal alone and is
    // not counted as unchecked.
    if (const std::string refusal = ModuleRefusal(url, use, sources_.packagedDir); !refusal.empty()) {
        out.Error(path, refusal);
        return nullptr;
    }
    auto fetched = std::make_unique<Fetched>();
    if (url.starts_with(kServerToken)) {
        // With no folder to search, a missing file cannot be told from an unsearched one, so the
        // address is counted and not reported as an error.
        if (searched_.empty()) {
            ++unchecked_;
            return nullptr;
        }
        const auto file = Local(url);
        if (!file) {
            out.Error(path, "\"" + url + "\" is not on this disk (looked below " + searched_.front().string() +
                                (searched_.size() > 1 ? " and its parents" : "") + ")");
            return nullptr;
        }
        // Counts addresses, not files: a second use of the same address counts again, and so does
        // a file that then cannot be read.
        ++found_;
        fetched->media = file->string();
        if (kind == MediaKind::Picture) {
            std::string error;
            auto bytes = platform::ReadFileBytes(*file, &error);
            if (!bytes) {
                out.Error(path, error);
                return nullptr;
            }
            fetched->bytes = std::move(*bytes);
            // The comparison needs both the document's crc and an explicit content folder; a file
            // found through the document's parents is not compared. A change is only a warning,
            // and the picture is still checked.
            if (!crc_.empty() && !sources_.contentDir.empty())
                if (const auto changed =
                        ServedDigests(sources_.contentDir).Changed(crc_, PicturePath(url), fetched->bytes);
                    !changed.empty())
                    out.Warning(path, changed);
        }
        return fetched;
    }
    if (!sources_.online || !url.starts_with("https://")) {
        ++unchecked_;
        return nullptr;
    }
    fetched->media = url;
    if (kind == MediaKind::Clip) return fetched;  // the probe opens the address itself
    platform::HttpRequestOptions request;
    request.url = url;
    auto transfer = online_->http->Send(std::move(request));
    // Poll() is called from this loop to drive the transfer, with 20 ms pauses between calls. The
    // steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + kOnlineWait;
    while (!transfer->isDone() && std::chrono::steady_clock::now() < deadline) {
        online_->http->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!transfer->isDone()) {
        out.Error(path, "\"" + url + "\" did not answer within 30 s");
        return nullptr;
    }
    if (!transfer->succeeded()) {
        out.Error(path, "\"" + url + "\": " + transfer->error());
        return nullptr;
    }
    fetched->bytes = transfer->bytes();
    return fetched;
}

std::shared_ptr<engine::Texture> MediaChecker::LoadPicture(const std::string& url, const std::string& path,
                                                           FindingList& out) {
    const auto fetched = Fetch(url, MediaKind::Picture, path, out);
    if (!fetched) return nullptr;
    std::string error;
    // Captures error by reference, so it reports the text left by whichever step failed, reading
    // the header or decoding.
    const auto notAPicture = [&] {
        out.Error(path, "\"" + url + "\" is not a picture the module can show: " + error);
        return nullptr;
    };
    // The header alone says whether the module would refuse the picture for its size.
    const auto size = backends::graphics::ReadImageSize(fetched->bytes, &error);
    if (!size) return notAPicture();
    const int limit = platform::DecodedSideLimit();
    if (!platform::WithinSideLimit(*size, limit)) {
        out.Error(path, "\"" + url + "\" is " + Size(*size) + " pixels, over the module's limit of " +
                            std::to_string(limit) + " pixels a side (setting " + engine::setting::kImageMaxSide +
                            "): the module would refuse it");
        return nullptr;
    }
    // Decoding gets the same limit as the header check.
    auto picture = backends::graphics::DecodeImage(fetched->bytes, &error, limit);
    if (!picture) return notAPicture();
    return picture;
}

// An empty address is skipped without a finding or a count. Pictures are judged here from their
// decoded pixels, clips from what the probe says about their streams.
void MediaChecker::Check(const std::string& url, MediaKind kind, const std::string& path, FindingList& out) {
    if (url.empty()) return;
    if (kind == MediaKind::Picture) {
        const auto picture = LoadPicture(url, path, out);
        if (picture && FullyTransparent(*picture))
            out.Error(path, "\"" + url + "\" (" + Size({picture->width(), picture->height()}) +
                                ") is fully transparent: nothing of it shows");
        return;
    }
    const auto fetched = Fetch(url, kind, path, out);
    if (!fetched) return;
    auto pending = online_->probe->Probe(fetched->media, false);
    const auto deadline = std::chrono::steady_clock::now() + kOnlineWait;
    while (!pending->ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!pending->ready()) {
        out.Error(path, "\"" + url + "\" could not be opened within 30 s");
        return;
    }
    const auto& info = pending->info();
    // A clip that opens but has no width or height carries sound alone, which is an error of its
    // own.
    if (!info.ok) out.Error(path, "\"" + url + "\" is not a clip the module can play: " + info.error);
    else if (info.width <= 0 || info.height <= 0) out.Error(path, "\"" + url + "\" has no picture, only sound");
}

// Notes go to "$", the document as a whole. With 3 addresses found and 2 unchecked there are two
// notes; with neither there are none. An empty searched_ implies found_ is 0, so the first note
// never lacks its folder.
void MediaChecker::Summarise(FindingList& out) const {
    const std::string below = searched_.empty() ? std::string()
                                                : "below " + searched_.front().string() +
                                                      (searched_.size() > 1 ? " or one of its parents" : "");
    if (found_ > 0) out.Info("$", std::to_string(found_) + " \"${server}/\" addresses found on this disk, " + below);
    if (unchecked_ == 0) return;
    const std::string where = searched_.empty() ? "\"${server}/\" addresses need --content DIR or a document inside it"
                                                : "only \"${server}/\" addresses " + below + " are looked at";
    out.Info("$", std::to_string(unchecked_) + " picture and clip addresses not checked: " + where +
                      (sources_.online ? "" : "; https:// addresses with --online"));
}

}  // namespace kestro::host
