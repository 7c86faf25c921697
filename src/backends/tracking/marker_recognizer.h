#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "kestro/backends/tracking/feature_matcher.h"
#include "kestro/backends/tracking/marker_features.h"
#include "kestro/backends/tracking/marker_geometry.h"
#include "kestro/backends/tracking/point_tracker.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/tracking/recognizer_options.h"

namespace kestro::backends::tracking {

// One marker seen in one frame.
struct MarkerSighting {
    int target = 0;
    bool detected = false;                        // found by detection in this frame, not only followed from the last
    cv::Matx33d homography = cv::Matx33d::eye();  // picture pixels to frame pixels
    Quad outline{};
    glm::mat4 pose{1.0f};      // the marker in the camera's space (see SolveMarkerPose)
    int points = 0;            // frame points that support the homography
    double correlation = 0.0;  // of the rectified page with the picture, at its last check
};

// Recognises printed marker pictures in camera frames: detection (features matched to every
// marker, a homography, a photometric check) for markers not being tracked, optical flow for
// those that are, re-anchored on the frames where detection runs. One region of the frame is
// one page: where sightings overlap, only the best supported is reported. Not thread-safe: one
// thread at a time (see RecognitionWorker); marker features are computed on worker threads.
class MarkerRecognizer {
public:
    explicit MarkerRecognizer(platform::RecognizerOptions options = {});
    ~MarkerRecognizer();
    MarkerRecognizer(const MarkerRecognizer&) = delete;
    MarkerRecognizer& operator=(const MarkerRecognizer&) = delete;

    // Starts computing the picture's features off the frame loop; the target takes part in the
    // first Process after they are ready. Replaces a target of the same id. widthMetres is the
    // printed picture's width, for the pose.
    void AddTarget(int id, std::shared_ptr<const engine::Texture> picture, float widthMetres);
    void RemoveTarget(int id);
    bool HasTarget(int id) const { return targets_.count(id) != 0; }
    bool IsReady(int id) const;
    // Blocks until every target's features are computed (tools, tests, benchmarks).
    void WaitUntilReady();
    // Targets whose features could not be computed since the last call, with the reason. They
    // stay registered and never match.
    std::vector<std::pair<int, std::string>> TakeFailures();

    // One camera frame: the markers seen in it, in target id order.
    std::vector<MarkerSighting> Process(const cv::Mat& grey);
    std::vector<MarkerSighting> Process(const engine::Texture& frame);
    // Drops every track, as after a cut in the feed.
    void Forget();

    const platform::RecognizerOptions& options() const { return options_; }
    // Whether the last Process ran detection (for the benchmark's split of frame times).
    bool lastFrameDetected() const { return lastFrameDetected_; }

private:
    struct Track {
        std::vector<cv::Point2f> picture;  // in picture pixels
        std::vector<cv::Point2f> frame;    // where they are in the last frame
        cv::Matx33d homography = cv::Matx33d::eye();
        std::size_t anchored = 0;  // points at the last detection
    };
    struct Prepared {
        std::shared_ptr<const MarkerFeatures> features;
        std::string error;
    };
    struct Target {
        float widthMetres = 0.1f;
        std::shared_future<Prepared> pending;
        std::shared_ptr<const MarkerFeatures> features;
        bool failed = false;
        bool hasTrack = false;
        bool detectedNow = false;
        double correlation = 0.0;
        Track track;
    };
    struct Detection {
        cv::Matx33d homography;
        double correlation = 0.0;
        std::vector<cv::Point2f> picture;
        std::vector<cv::Point2f> frame;
    };

    void CollectPrepared();
    void RebuildIndex();
    enum class FollowResult { Kept, Weak, Lost };
    FollowResult FollowTrack(Target& target, const cv::Size& frame) const;
    std::map<int, Detection> Detect(const cv::Mat& grey);
    MarkerSighting Sight(int id, const Target& target) const;
    // Moves the track's points to where the corrected homography puts them, so the next frames'
    // fits start from the page's true place.
    static void Reanchor(Track& track, const cv::Matx33d& homography);
    void KeepOnePerRegion(std::vector<MarkerSighting>& sightings);

    platform::RecognizerOptions options_;
    std::map<int, Target> targets_;
    std::vector<std::pair<int, std::string>> failures_;
    std::vector<int> indexed_;  // target ids in the matcher's slot order
    bool indexDirty_ = false;
    FeatureMatcher matcher_;
    PointTracker points_;
    cv::Size frameSize_;
    int framesSinceDetection_ = 0;
    bool lastFrameDetected_ = false;
    struct Orb;
    std::unique_ptr<Orb> orb_;
};

}  // namespace kestro::backends::tracking
