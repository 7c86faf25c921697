/*
 * Finds marker pictures that can be mistaken for one another by trying them out. Each usable
 * picture gets a recogniser holding it as the sole target and two rendered grey views. Every
 * recogniser is then shown the views of the other pictures, and a sighting there means a mix-up.
 * Three usable pictures give six ordered pairs and at most twelve views to process.
 */
#include "kestro/backends/tracking/look_alike_markers.h"

#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/synthetic_views.h"

namespace kestro::backends::tracking {
namespace {

const cv::Size kFrame(640, 480);

// A page held up straight and one held at an angle, over a table.
std::vector<cv::Mat> ViewsOf(const cv::Mat& page) {
    const cv::Mat table = MakeClutter(23, kFrame);
    ViewParams straight;
    straight.heightFraction = 0.7f;
    ViewParams angled;
    angled.heightFraction = 0.5f;
    angled.tiltDegrees = 25.0f;
    angled.rotationDegrees = 10.0f;
    std::vector<cv::Mat> views;
    for (const ViewParams& view : {straight, angled}) {
        cv::Mat grey;
        cv::cvtColor(RenderView(table, page, view), grey, cv::COLOR_RGB2GRAY);
        views.push_back(grey);
    }
    return views;
}

}  // namespace

std::vector<LookAlikeMarkers> FindLookAlikeMarkers(
    const std::vector<std::shared_ptr<const engine::Texture>>& pictures) {
    std::vector<std::vector<cv::Mat>> views(pictures.size());
    std::vector<std::unique_ptr<MarkerRecognizer>> alone(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // A skipped picture leaves its slots in both vectors empty, so the indices in the result
        // still match the caller's list.
        if (!pictures[i]) continue;
        const cv::Mat rgb = RgbFromTexture(*pictures[i]);
        if (rgb.empty()) continue;
        views[i] = ViewsOf(rgb);
        alone[i] = std::make_unique<MarkerRecognizer>();
        alone[i]->AddTarget(0, pictures[i], 0.2f);
    }
    std::vector<LookAlikeMarkers> pairs;
    for (std::size_t found = 0; found < pictures.size(); ++found) {
        if (!alone[found]) continue;
        alone[found]->WaitUntilReady();
        for (std::size_t shown = 0; shown < pictures.size(); ++shown) {
            // Only the shown side changes here; the opposite direction is tried when the outer
            // loop reaches the other picture, and it may turn out differently.
            if (shown == found || views[shown].empty()) continue;
            for (const cv::Mat& view : views[shown]) {
                // Tracks left from the previous view must be dropped, or the result would depend
                // on the order in which views are shown.
                alone[found]->Forget();
                bool seen = false;
                try {
                    seen = !alone[found]->Process(view).empty();
                } catch (const cv::Exception&) {
                    // A view that cannot be recognised shows nothing alike.
                }
                if (!seen) continue;
                pairs.push_back({shown, found});
                // One recognised view is enough, and stopping here keeps a pair from being listed
                // twice.
                break;
            }
        }
    }
    return pairs;
}

}  // namespace kestro::backends::tracking
