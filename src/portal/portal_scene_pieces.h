#pragma once

#include "kestro/images/portal_server_load_image.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/portal/hotspot_controller.h"
#include "kestro/portal/onboarding_screen.h"
#include "kestro/portal/portal_controller.h"
#include "kestro/shell/portal_game_screen.h"
#include "kestro/shell/portal_hint_screen.h"
#include "kestro/shell/portal_loading_screen.h"

// What the portal scene's builder assembles, each piece built by its own function.
namespace kestro::Portal::ScenePieces {

struct ArRig {
    platform::ARPlaneFinder* planes;
    platform::ARHitTester* raycaster;
    engine::GameObject* camera;  // tagged "MainCamera", with a collider for the door's volume
    engine::GameObject* portalPosition;
    engine::Camera* captureCamera;
};

struct PortalModel {
    engine::GameObject* arPortal;
    engine::Transform* planelessPortal;
    engine::Transform* hexParent;
    engine::Transform* portalFire;
    engine::Transform* skyDome;
    engine::Transform* portalStone;
    ServerLoadImage* portalDoor;
    engine::Transform* hotspotParent;
};

// Screens and widgets; the builder binds the buttons to the operations they stand for.
struct Ui {
    LoadingScreen* loadingScreen;
    OnboardingScreen* onboardingScreen;
    engine::Button* instructionsNext;
    HintScreen* hintScreen;
    GameScreen* generatePortal;
    ServerLoadImage* generate;
    engine::GameObject* openPortalButton;
    GameScreen* captureSection;
    ServerLoadImage* capture;
    engine::Transform* walkThroughText;
    engine::Transform* bookATour;
    GameScreen* shareScreen;
    engine::Transform* screenshotImage;
    ServerLoadImage* shareScreenSponsor;
    engine::Button* save;
    engine::Text* saveLabel;
    engine::Button* share;
    engine::Button* discard;
    ServerLoadImage* headline;
    ServerLoadImage* headerSponsor;
    engine::Button* back;
    engine::Text* mediaSavedText;
};

ArRig BuildArRig(engine::Scene& scene);
// The planeless portal starts hidden yet active, so that its dome and door take part in the
// scene's start-up: every renderer and collider in it is off until the portal is generated.
PortalModel BuildPortalModel(engine::Scene& scene, engine::GameObject& camera);
Ui BuildUi(engine::Scene& scene);
engine::Prefab HotspotPanelPrefab();

// A raw image showing a server image; it loads from the network, with no built-in artwork.
ServerLoadImage& AddServerImage(engine::GameObject& object);

}  // namespace kestro::Portal::ScenePieces
