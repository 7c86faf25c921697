// The drawing surface of a library built with no drawing backend for its platform: nothing is
// drawn on the host's surface; camera targets (snapshots) still get the AR camera picture.
#include "kestro/backends/desktop/camera_picture_renderer.h"
#include "kestro/embedding/drawing_surface_choice.h"

namespace kestro::embedding {
namespace {

class PictureOnlySurface : public platform::DrawingSurface {
public:
    bool Attach(const platform::HostSurface&, int, int, std::string* error) override {
        if (error) *error = "this build of the library has no drawing backend for this platform: nothing is drawn";
        return false;
    }
    void Resize(int, int) override {}
    void Detach() override {}
    bool attached() const override { return false; }
    engine::FrameRenderer& renderer() override { return pictures_; }

private:
    backends::desktop::CameraPictureRenderer pictures_;
};

}  // namespace

std::unique_ptr<platform::DrawingSurface> MakeHostDrawingSurface(const backends::media::MediaProbeOptions&) {
    return std::make_unique<PictureOnlySurface>();
}

bool SaveDrawnFrame(platform::DrawingSurface&, const std::filesystem::path&, std::string* error) {
    if (error) *error = "nothing is drawn in this build of the library";
    return false;
}

}  // namespace kestro::embedding
