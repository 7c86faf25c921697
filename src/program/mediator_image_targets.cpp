/*
 * Binds marker records to the scene's target slots and turns each marker's picture into a loaded
 * tracking target. SetImageTargets fills the slots and starts one chain per bound record: an HTTP
 * download, then a worker that writes and decodes the file, then the hand-over to the tracker.
 * Both waits are coroutines, so they hold the slot through a Ref and look it up again after
 * resuming. A failure is logged and ends that marker's chain alone. loadImage, which reads a
 * stored file back, is not part of the chain.
 */
#include <filesystem>
#include <string>
#include <utility>

#include "kestro/net/program_config.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/storage/files.h"
#include "kestro/program/marker_addresses.h"
#include "kestro/program/marker_image_path.h"
#include "kestro/program/mediator.h"

namespace kestro {

using GamedayProgram::TargetSlot;

namespace {

// The video holder's placement on its marker.
constexpr float kVideoHolderScale = 0.0014f;

// Sets absolute values, so binding a slot again gives the same placement. FitHoldersToMarker later
// divides by this scale, which therefore has to stay above zero: a width of 0.2 becomes about 143
// holder units.
void PlaceVideoHolder(engine::Transform& holder) {
    holder.localScale = glm::vec3(kVideoHolderScale);
    holder.SetLocalEulerAngles(glm::vec3(0.0f));
    holder.localPosition = glm::vec3(0.0f);
}

}  // namespace

// Records and slots pair up by index, so the order of the feed decides which slot a marker gets.
// With four slots and six records, records 4 and 5 are reported and left unbound.
void Mediator::SetImageTargets() {
    if (!MarkerDataFetcher::Instance) return;
    const auto& records = MarkerDataFetcher::Instance->Model.data;
    // Used only to name the source in the refusal warning below; the member pointer selects the
    // marker endpoint from the configuration.
    const std::string feed = GamedayProgram::Config::Instance
                                 ? GamedayProgram::Config::Instance->ConfigModel.endpoints.*MarkerDataFetcher::kEndpoint
                                 : std::string("the marker list");
    const bool fromPublicAddress = MarkerDataFetcher::Instance->ModelFromPublicAddress;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i >= imageTargetControllers.size()) {
            engine::LogWarning("Marker \"" + records[i].marker_name + "\" has no target slot (the scene has " +
                               std::to_string(imageTargetControllers.size()) + "): it cannot be recognised");
            // Goes on instead of leaving the loop, so that every surplus record gets its own
            // warning.
            continue;
        }
        const db_marker record = records[i];
        TargetSlot& slot = *imageTargetControllers[i];
        // A refused marker name ends only the download. The slot is still filled and activated
        // below, but gets no target picture.
        DownloadImageTarget(record.marker_url, fromPublicAddress, record.marker_name, slot);
        slot.imageFileSource.name = record.marker_name;
        if (platform::VideoPlayer* player = slot.holderVideoPlayer()) {
            // The address and the flag telling where it came from are set together, so the player
            // never pairs a new address with the previous feed's origin.
            player->url = record.ar_video_url;
            player->namedByPublicDocument = fromPublicAddress;
        }
        if (engine::GameObject* holder = slot.videoHolder()) PlaceVideoHolder(holder->transform());
        // Reverses the deactivation done in Mediator::OnEnable, for bound slots only.
        slot.gameObject().SetActive(true);
        slot.IsAR = record.is_ar;
        slot.TrackableType = record.trackable_type;
        slot.WebsiteCTA = record.cta_website_url;
        slot.ImageUrl = record.ar_image_url;
        slot.ModelUrl = record.ar_model_url;
        // A refusal is a warning and no more: the slot remains bound and active.
        if (auto refusal = GamedayProgram::EmptyAddressRefusal(record, i, feed)) engine::LogWarning(*refusal);
        // An empty picture address loads nothing: refused above when the kind shows it, and no
        // concern of a kind that does not.
        if (slot.TrackableImage && !record.ar_image_url.empty()) {
            slot.TrackableImage->SetAssetUrl(record.ar_image_url, fromPublicAddress);
        }
    }
}

// The marker name decides the file, so "stadium/gate1" is stored as stadium/gate1.jpg under the
// data directory. Two records with the same name share one file.
void Mediator::DownloadImageTarget(const std::string& url, bool namedByPublicDocument, const std::string& targetName,
                                   TargetSlot& slot) {
    engine::Log("Downloading Images");
    const auto path = GamedayProgram::MarkerImagePath(engine::Platform().application->dataDirectory(), targetName);
    if (!path) {
        engine::LogError("Marker name \"" + targetName +
                         "\" would place its picture outside the data directory; the marker is not downloaded");
        return;
    }
    downloadImage(url, namedByPublicDocument, path->string(), slot);
}

void Mediator::downloadImage(const std::string& url, bool namedByPublicDocument, const std::string& pathToSaveImage,
                             TargetSlot& slot) {
    platform::HttpRequestOptions get;
    get.url = url;
    get.kind = platform::BodyKind::Image;
    get.namedByPublicDocument = namedByPublicDocument;
    auto request = engine::Platform().http->Send(std::move(get));
    engine::Log("Saving Image at " + pathToSaveImage);
    // The slot travels as a Ref because it may be destroyed while the transfer is running.
    StartRoutine(_downloadImage(std::move(request), pathToSaveImage, engine::Ref<TargetSlot>(&slot)));
}

// The parameters are taken by value because the coroutine outlives the call that started it; a
// reference to the caller's path would dangle after the first co_await.
engine::Routine Mediator::_downloadImage(std::shared_ptr<platform::HttpRequest> request, std::string path,
                                         engine::Ref<TargetSlot> slot) {
    co_await request;
    if (!request->succeeded()) {
        engine::Log("Error: " + request->error());
        co_return;
    }
    engine::Log("Success");
    // Copied before the reset on the next line, which gives up this routine's hold on the request
    // and with it any claim on the request's own buffer.
    const std::vector<std::uint8_t> bytes = request->bytes();
    request.reset();
    if (TargetSlot* target = slot.get()) saveImage(path, bytes, *target);
}

// The file is written and its picture decoded on a worker; the target takes the decoded
// picture instead of reading back the file it was just given.
void Mediator::saveImage(const std::string& path, const std::vector<std::uint8_t>& imageBytes, TargetSlot& slot) {
    // The job owns copies of the path and bytes, since it can still be running after saveImage
    // returns and its arguments are gone. It touches neither the slot nor the mediator; those are
    // left to LoadWrittenTarget. The side limit is read here, before the job starts.
    auto written = engine::StartWorkerJob(
        [path = std::filesystem::path(path), bytes = imageBytes, maxSide = platform::DecodedSideLimit()] {
            return platform::WriteTargetImage(path, bytes, maxSide);
        });
    StartRoutine(LoadWrittenTarget(std::move(written), path, engine::Ref<TargetSlot>(&slot)));
}

engine::Routine Mediator::LoadWrittenTarget(std::shared_ptr<engine::WorkerJob<platform::WrittenTargetImage>> written,
                                            std::string path, engine::Ref<TargetSlot> target) {
    co_await written;
    // The slot is checked only after the wait, because it can disappear during it. The file may
    // then already be on disk, but no target is started.
    TargetSlot* alive = target.get();
    if (!alive) co_return;
    TargetSlot& slot = *alive;
    // A reference into the job's result, valid because this coroutine keeps its shared pointer to
    // the job until it ends.
    platform::WrittenTargetImage& file = written->result();
    std::string error = file.error;
    // Runs the steps in order and stops at the first failure: file written, path recorded, target
    // started, target loaded. The message begins as the worker's own error and is replaced when
    // the tracker step is the one that fails. It is called at once, so capturing locals by
    // reference is sound.
    const auto store = [&] {
        if (!file.written) return false;
        engine::Log("Saved Data to: " + GamedayProgram::BackslashPath(path));
        slot.imageFileSource.path = path;
        // The picture is moved out here, so file.picture must not be read after this call.
        if (!slot.StartTarget(std::move(file.picture))) return false;
        if (!imageTrackerFrameFilter) {
            error = "the scene has no image tracker to load the target into";
            return false;
        }
        if (!imageTrackerFrameFilter->LoadTarget(slot)) {
            error = "the image tracker did not load the target \"" + slot.imageFileSource.name + "\"";
            return false;
        }
        return true;
    };
    if (store()) co_return;
    engine::LogWarning("Failed To Save Data to: " + GamedayProgram::BackslashPath(path));
    engine::LogWarning("Error: " + error);
}

// Gives nothing for a missing directory, a missing file or a failed read. A missing file is logged
// as ordinary information, the other two as warnings.
std::optional<std::vector<std::uint8_t>> Mediator::loadImage(const std::string& path) {
    const std::filesystem::path file(path);
    if (!platform::DirectoryExists(file.parent_path())) {
        engine::LogWarning("Directory does not exist");
        return std::nullopt;
    }
    if (!platform::FileExists(file)) {
        engine::Log("File does not exist");
        return std::nullopt;
    }
    std::string error;
    auto bytes = platform::ReadFileBytes(file, &error);
    if (!bytes) {
        engine::LogWarning("Failed To Load Data from: " + GamedayProgram::BackslashPath(path));
        engine::LogWarning("Error: " + error);
        return std::nullopt;
    }
    engine::Log("Loaded Data from: " + GamedayProgram::BackslashPath(path));
    return bytes;
}

}  // namespace kestro
