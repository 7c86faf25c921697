#pragma once

// What the module needs from the phone's AR service, gathered in one place. Each need is met
// today by the desktop simulation named beside it; a port to a real AR service implements the
// same types (docs/porting.md says how).
//
//   camera picture each frame  ARWorld::cameraPicture, and a FrameSource for marker recognition
//   camera pose                the AR camera object's transform in the scene
//   planes                     ARWorld::ReportPlanesChanged -> ARPlaneFinder::planesChanged
//   hit tests                  ARWorld::SetHits -> ARHitTester::Raycast
//   image targets              ImageTrackingKit (found and lost), ImageTrackerFrameFilter,
//                              CameraDevice, ARSession, ImageTargetController
//
// The camera's intrinsics have no type yet: the simulated picture is drawn with the scene
// camera's own projection.

#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/tracking/frame_source.h"
