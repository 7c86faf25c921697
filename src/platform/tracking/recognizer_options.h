#pragma once

namespace kestro::platform {

// Tunables of the marker recogniser. The defaults are the ones measured on synthetic camera
// frames (see the marker recogniser tests and the marker tracking benchmark).
struct RecognizerOptions {
    int frameFeatures = 2000;   // ORB keypoints per camera frame
    int markerFeatures = 1000;  // ORB keypoints per marker picture
    // Marker pictures are resized so their longer side is this many pixels before their features
    // are computed: ORB's pyramid covers only about 3.6x, so the reference sits in the middle of
    // the sizes a page takes in a frame.
    int markerSide = 320;
    // The reference is also seen turned this far back about each of its axes, both ways, and
    // the features of those views are matched as well (0: the straight view alone).
    float steepViewDegrees = 55.0f;
    int steepViewFeatures = 500;   // ORB keypoints per steep view
    float ratio = 0.8f;            // nearest / second nearest descriptor distance
    int maxHamming = 64;           // a match farther than this is noise
    int homographyCandidates = 4;  // markers with most matches that get a homography per detection
    double reprojectionPx = 4.0;
    int minInliers = 8;
    double minCorrelation = 0.7;  // photometric check of the rectified page against the picture
    // While a marker is tracked, full detection runs every this many frames (or at once when a
    // track weakens); with nothing tracked it runs on every frame.
    int detectionInterval = 5;
    int minTrackPoints = 8;
    float maxForwardBackwardPx = 1.0f;
    float verticalFieldOfViewDegrees = 60.0f;  // of the camera, for the pose
};

}  // namespace kestro::platform
