/*
 * Finds registered pictures in grey camera frames and reports each one's outline, pose and
 * support. A frame first takes in targets whose background feature computation has finished, then
 * moves the existing tracks by optical flow. Feature detection follows when no track survives,
 * when one weakens or is lost, or when the interval has passed; its results replace tracks, and
 * tracks it missed must pass a pixel check. The remaining tracks get a pose and are thinned to one
 * per region. The shared state is targets_, and indexed_, which turns matcher slots into target
 * ids, must be rebuilt before matching whenever indexDirty_ is set.
 */
#include "kestro/backends/tracking/marker_recognizer.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/page_check.h"

namespace kestro::backends::tracking {
namespace {

// In frame pixels: a followed point further than this from where the fitted homography puts it
// leaves the track.
constexpr double kTrackReprojectionPx = 3.0;
constexpr double kSameRegionShare = 0.5;
// A frame whose grey levels spread less than this (a dim room, a dark stand) is stretched before
// its features are found: ORB's corner test has a fixed threshold, so a dim page shows few.
constexpr double kDimFrameDeviation = 32.0;

// Undoes the reference scaling, so that homographies are in the same units as pictureSize: with a
// referenceScale of 0.5, (100, 40) becomes (200, 80).
cv::Point2f ToPicture(cv::Point2f reference, const MarkerFeatures& features) {
    return reference * static_cast<float>(1.0 / features.referenceScale);
}

// Fits a homography and keeps only its inliers; false when too few remain.
bool FitHomography(std::vector<cv::Point2f>& picture, std::vector<cv::Point2f>& frame, int method, double threshold,
                   std::size_t minPoints, cv::Matx33d* homography) {
    // A homography needs four point pairs, so four is the floor even when the caller asks for
    // fewer.
    if (picture.size() < std::max<std::size_t>(minPoints, 4)) return false;
    std::vector<unsigned char> mask;
    const cv::Mat h = cv::findHomography(picture, frame, method, threshold, mask);
    if (h.empty()) return false;
    // Packs the inliers to the front of both vectors at once, so picture[i] and frame[i] stay a
    // pair. A mask of 1, 0, 1 moves the third pair into the second place and leaves kept at 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (!mask[i]) continue;
        picture[kept] = picture[i];
        frame[kept] = frame[i];
        ++kept;
    }
    picture.resize(kept);
    frame.resize(kept);
    // The vectors have already been cut down here, so after false the caller no longer has its
    // original points.
    if (kept < minPoints) return false;
    // A least-squares refit on the inliers alone is steadier than the sampled model.
    const cv::Mat refined = cv::findHomography(picture, frame, 0);
    *homography = cv::Matx33d(refined.empty() ? h : refined);
    return true;
}

// The match more frame points support, then the one that looks more like its picture.
bool BetterSupported(const MarkerSighting& a, const MarkerSighting& b) {
    // Correlation only breaks ties: 40 points at 0.6 come before 39 points at 0.9.
    if (a.points != b.points) return a.points > b.points;
    return a.correlation > b.correlation;
}

// Leaves its input unchanged: a frame with a deviation of 32 or more is returned as it is, a
// flatter one as a new equalised image. Only Detect uses the result; optical flow and CheckPage
// work on the original grey levels.
cv::Mat Stretched(const cv::Mat& grey) {
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(grey, mean, deviation);
    if (deviation[0] >= kDimFrameDeviation) return grey;
    cv::Mat stretched;
    cv::equalizeHist(grey, stretched);
    return stretched;
}

double Area(const std::vector<cv::Point2f>& polygon) { return std::abs(cv::contourArea(polygon)); }

// Two outlines cover one region of the frame when their overlap is at least half of the smaller.
bool SameRegion(const Quad& a, const Quad& b) {
    const std::vector<cv::Point2f> pa(a.begin(), a.end());
    const std::vector<cv::Point2f> pb(b.begin(), b.end());
    std::vector<cv::Point2f> common;
    // The last argument makes an outline lying wholly inside the other count as overlapping it.
    const double overlap = cv::intersectConvexConvex(pa, pb, common, true);
    // Measured against the smaller outline, a 100 by 100 page inside a 400 by 400 one overlaps by
    // 10000, above the 5000 needed. The test for more than zero keeps outlines without area from
    // matching everything, since 0 >= 0 would hold.
    return overlap > 0.0 && overlap >= kSameRegionShare * std::min(Area(pa), Area(pb));
}

}  // namespace

struct MarkerRecognizer::Orb {
    cv::Ptr<cv::ORB> detector;
};

// Members are initialised in the header's order, so options_ must stay declared before matcher_,
// points_ and orb_, which are built from it.
MarkerRecognizer::MarkerRecognizer(platform::RecognizerOptions options)
    : options_(options), matcher_(options_), points_(options_.maxForwardBackwardPx),
      orb_(std::make_unique<Orb>(Orb{cv::ORB::create(options_.frameFeatures)})) {}

// Defined here, where Orb is complete, because the unique_ptr must be able to delete it.
MarkerRecognizer::~MarkerRecognizer() = default;

void MarkerRecognizer::AddTarget(int id, std::shared_ptr<const engine::Texture> picture, float widthMetres) {
    Target target;
    target.widthMetres = widthMetres;
    const platform::RecognizerOptions options = options_;
    // The task holds the picture and its own copy of the options and touches no member, so it can
    // run beside Process without a lock.
    target.pending = std::async(std::launch::async, [picture = std::move(picture), options] {
                         Prepared prepared;
                         if (!picture) prepared.error = "the target has no picture";
                         else prepared.features = ComputeMarkerFeatures(*picture, options, &prepared.error);
                         return prepared;
                     }).share();
    // The old target has to go first: emplace would keep an existing entry and discard the new
    // one.
    if (targets_.count(id)) RemoveTarget(id);
    targets_.emplace(id, std::move(target));
}

void MarkerRecognizer::RemoveTarget(int id) {
    const auto it = targets_.find(id);
    if (it == targets_.end()) return;
    // Only targets with features are in the matcher's index, so removing another leaves it valid.
    // Until the rebuild indexed_ may still hold the removed id; Process rebuilds before Detect
    // looks ids up.
    if (it->second.features) indexDirty_ = true;
    // If the features are still being computed this blocks until the task ends, because the last
    // future from std::async waits on destruction.
    targets_.erase(it);
}

// Ready means that the computation is over, so a failed target counts too. An unknown id is not
// ready.
bool MarkerRecognizer::IsReady(int id) const {
    const auto it = targets_.find(id);
    if (it == targets_.end()) return false;
    const Target& target = it->second;
    return target.features || target.failed ||
           (target.pending.valid() && target.pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

void MarkerRecognizer::WaitUntilReady() {
    for (auto& [id, target] : targets_)
        if (target.pending.valid()) target.pending.wait();
    CollectPrepared();
}

std::vector<std::pair<int, std::string>> MarkerRecognizer::TakeFailures() {
    CollectPrepared();
    // Emptying the list reports each failure once.
    return std::exchange(failures_, {});
}

void MarkerRecognizer::CollectPrepared() {
    for (auto& [id, target] : targets_) {
        if (!target.pending.valid() || target.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            continue;
        Prepared prepared = target.pending.get();
        // Makes valid() false, so the result is taken, and a failure queued, only once.
        target.pending = {};
        if (prepared.features) {
            target.features = std::move(prepared.features);
            indexDirty_ = true;
        } else {
            target.failed = true;
            failures_.emplace_back(id, prepared.error);
        }
    }
}

void MarkerRecognizer::RebuildIndex() {
    indexDirty_ = false;
    indexed_.clear();
    std::vector<std::shared_ptr<const MarkerFeatures>> markers;
    for (const auto& [id, target] : targets_) {
        if (!target.features) continue;
        // Both lists grow together, so a position is the matcher's slot. With ids 3, 5 and 9 and
        // no features yet for 5, indexed_ is {3, 9} and slot 1 means target 9.
        indexed_.push_back(id);
        markers.push_back(target.features);
    }
    matcher_.SetMarkers(markers);
}

// Targets and their features stay. With no track left, the next frame that can be processed runs
// detection whatever the counter says.
void MarkerRecognizer::Forget() {
    for (auto& [id, target] : targets_) target.hasTrack = false;
    points_.Forget();
    framesSinceDetection_ = 0;
}

std::vector<MarkerSighting> MarkerRecognizer::Process(const engine::Texture& frame) {
    return Process(GreyFromTexture(frame));
}

std::vector<MarkerSighting> MarkerRecognizer::Process(const cv::Mat& grey) {
    lastFrameDetected_ = false;
    CollectPrepared();
    if (indexDirty_) RebuildIndex();
    // Leaves tracks and flow state alone, so after an unusable frame the next good one is followed
    // from the last one processed.
    if (grey.empty() || grey.type() != CV_8UC1 || indexed_.empty()) return {};
    // Points and pyramids of another frame size cannot be followed into this one.
    if (grey.size() != frameSize_) {
        Forget();
        frameSize_ = grey.size();
    }
    // Needed even when nothing is tracked: a track detected in this frame is followed from this
    // pyramid in the next.
    points_.NextFrame(grey);

    bool anyTracked = false;
    bool weakened = false;
    for (auto& [id, target] : targets_) {
        target.detectedNow = false;
        if (!target.hasTrack) continue;
        // A weak track is still reported but asks for detection at once. A lost one does too, so
        // its page can be found again in this same frame while other tracks hold.
        switch (FollowTrack(target, frameSize_)) {
            case FollowResult::Kept: anyTracked = true; break;
            case FollowResult::Weak: anyTracked = weakened = true; break;
            case FollowResult::Lost:
                target.hasTrack = false;
                weakened = true;
                break;
        }
    }

    ++framesSinceDetection_;
    // With an interval of 10 and steady tracks, detection runs on the tenth frame after the last
    // one; with no track it runs on every frame.
    if (!anyTracked || weakened || framesSinceDetection_ >= options_.detectionInterval) {
        framesSinceDetection_ = 0;
        lastFrameDetected_ = true;
        std::map<int, Detection> detections = Detect(grey);
        for (auto& [id, target] : targets_) {
            if (!target.features) continue;
            const auto found = detections.find(id);
            if (found != detections.end()) {
                // Re-anchor on the detection's own points: following the old ones would keep
                // whatever error they have gathered.
                target.track.picture = std::move(found->second.picture);
                target.track.frame = std::move(found->second.frame);
                target.track.homography = found->second.homography;
                // The count against which FollowTrack later judges the track weak.
                target.track.anchored = target.track.picture.size();
                target.correlation = found->second.correlation;
                target.hasTrack = true;
                target.detectedNow = true;
            } else if (target.hasTrack) {
                // Detection missed this page, so its pixels decide whether the track lives.
                // Re-anchoring leaves track.anchored alone: a track short of points stays weak and
                // keeps asking for detection until it is detected afresh or dropped.
                const PageCheck check = CheckPage(grey, target.track.homography, *target.features,
                                                  options_.minCorrelation);
                target.correlation = check.correlation;
                // The flow drifted off the page.
                if (target.correlation < options_.minCorrelation) target.hasTrack = false;
                else Reanchor(target.track, check.homography);
            }
        }
    }

    std::vector<MarkerSighting> sightings;
    for (auto& [id, target] : targets_) {
        if (!target.hasTrack) continue;
        MarkerSighting sighting = Sight(id, target);
        if (!SolveMarkerPose(sighting.outline, target.features->pictureSize, target.widthMetres, frameSize_,
                             options_.verticalFieldOfViewDegrees, &sighting.pose)) {
            // Without a pose the track is not carried into the next frame either.
            target.hasTrack = false;
            continue;
        }
        sightings.push_back(sighting);
    }
    KeepOnePerRegion(sightings);
    return sightings;
}

void MarkerRecognizer::KeepOnePerRegion(std::vector<MarkerSighting>& sightings) {
    std::vector<std::size_t> order(sightings.size());
    std::iota(order.begin(), order.end(), 0);
    // Sightings arrive in id order and the sort is stable, so a full tie goes to the lower id.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return BetterSupported(sightings[a], sightings[b]); });
    std::vector<bool> dropped(sightings.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A dropped sighting suppresses no others: if A removes B, a C that overlaps only B stays.
        if (dropped[order[i]]) continue;
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (!dropped[order[j]] && SameRegion(sightings[order[i]].outline, sightings[order[j]].outline))
                dropped[order[j]] = true;
    }
    // Packs the survivors in their original places' order, not by rank, which keeps the result in
    // target id order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        if (dropped[i]) {
            // Its track would only be found again in the same place and dropped again.
            targets_.at(sightings[i].target).hasTrack = false;
            continue;
        }
        sightings[kept++] = sightings[i];
    }
    sightings.resize(kept);
}

// Refits from the fixed picture positions to the moved frame positions, so homographies are not
// chained from frame to frame. The track is written only once both checks pass, and it can only
// lose points here; detection alone brings new ones.
MarkerRecognizer::FollowResult MarkerRecognizer::FollowTrack(Target& target, const cv::Size& frame) const {
    Track& track = target.track;
    std::vector<cv::Point2f> moved;
    std::vector<bool> kept;
    points_.Follow(track.frame, &moved, &kept);
    std::vector<cv::Point2f> picture;
    std::vector<cv::Point2f> now;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i]) continue;
        picture.push_back(track.picture[i]);
        now.push_back(moved[i]);
    }
    const auto minPoints = static_cast<std::size_t>(options_.minTrackPoints);
    cv::Matx33d homography;
    if (!FitHomography(picture, now, cv::RANSAC, kTrackReprojectionPx, minPoints, &homography))
        return FollowResult::Lost;
    if (!IsPlausibleOutline(ProjectOutline(homography, target.features->pictureSize), frame)) return FollowResult::Lost;
    track.picture = std::move(picture);
    track.frame = std::move(now);
    track.homography = homography;
    // With 60 anchored points, 30 left is still Kept (60 < 60 is false) and 29 is Weak (58 < 60).
    return track.frame.size() * 2 < track.anchored ? FollowResult::Weak : FollowResult::Kept;
}

// Returns detections without touching any track. Candidates pass through ever stricter tests:
// number of matches, homography inliers, outline, and likeness of the pixels.
std::map<int, MarkerRecognizer::Detection> MarkerRecognizer::Detect(const cv::Mat& grey) {
    std::map<int, Detection> detections;
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    orb_->detector->detectAndCompute(Stretched(grey), cv::noArray(), keypoints, descriptors);
    const auto matches = matcher_.Match(descriptors);

    std::vector<std::size_t> order(matches.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return matches[a].size() > matches[b].size(); });
    const auto minInliers = static_cast<std::size_t>(options_.minInliers);
    // Caps the homography fits and page checks spent on one frame, however many targets are
    // registered.
    const std::size_t candidates = std::min(order.size(), static_cast<std::size_t>(options_.homographyCandidates));
    for (std::size_t rank = 0; rank < candidates; ++rank) {
        const std::size_t slot = order[rank];
        // The slots are sorted by falling match count, so no later one can have enough either.
        if (matches[slot].size() < minInliers) break;
        const int id = indexed_[slot];
        const MarkerFeatures& features = *targets_.at(id).features;
        Detection detection;
        for (const auto& match : matches[slot]) {
            detection.picture.push_back(ToPicture(features.matchPoints[match.markerKeypoint], features));
            detection.frame.push_back(keypoints[match.frameKeypoint].pt);
        }
        // USAC's fast variant: plain RANSAC can spend tens of milliseconds on junk matches.
        if (!FitHomography(detection.picture, detection.frame, cv::USAC_FAST, options_.reprojectionPx, minInliers,
                           &detection.homography))
            continue;
        // Sorts out junk before the costlier pixel comparison.
        if (!IsPlausibleOutline(ProjectOutline(detection.homography, features.pictureSize), grey.size())) continue;
        const PageCheck check = CheckPage(grey, detection.homography, features, options_.minCorrelation);
        if (check.correlation < options_.minCorrelation) continue;
        // The alignment has changed the homography, so its outline must pass again.
        if (!IsPlausibleOutline(ProjectOutline(check.homography, features.pictureSize), grey.size())) continue;
        detection.correlation = check.correlation;
        detection.homography = check.homography;
        // The points follow the page from where the aligned homography puts them.
        cv::perspectiveTransform(detection.picture, detection.frame, cv::Mat(detection.homography));
        detections.emplace(id, std::move(detection));
    }
    return detections;
}

void MarkerRecognizer::Reanchor(Track& track, const cv::Matx33d& homography) {
    track.homography = homography;
    if (!track.picture.empty()) cv::perspectiveTransform(track.picture, track.frame, cv::Mat(homography));
}

// Needs a target with features and a track. The pose is left for Process to solve, and on frames
// without detection the correlation is that of an earlier check.
MarkerSighting MarkerRecognizer::Sight(int id, const Target& target) const {
    MarkerSighting sighting;
    sighting.target = id;
    sighting.detected = target.detectedNow;
    sighting.homography = target.track.homography;
    sighting.outline = ProjectOutline(target.track.homography, target.features->pictureSize);
    sighting.points = static_cast<int>(target.track.frame.size());
    sighting.correlation = target.correlation;
    return sighting;
}

}  // namespace kestro::backends::tracking
