/*
 * Reads a Linux camera through V4L2 and turns its frames into textures. Open must succeed before
 * Next is called: it checks the device, settles a format, maps and queues the capture buffers and
 * starts the stream. Next then takes one filled buffer, converts it and hands it back. A buffer
 * belongs to the driver while queued, so its bytes may be read only between those two steps.
 */
#ifdef __linux__

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/tracking/frame_sources.h"

namespace kestro::backends::tracking {

using engine::Texture;

namespace {

// Only a request: the driver may grant another number, and Open goes by the count it returns.
constexpr unsigned kBuffers = 4;
constexpr unsigned kWidth = 640;
constexpr unsigned kHeight = 480;

// Repeats a call that a signal interrupted; other errors reach the caller through errno.
int Control(int fd, unsigned long request, void* argument) {
    int result;
    do result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// A live camera through memory-mapped streaming, asking for 640 x 480 YUYV and taking MJPEG
// when that is all the camera offers. Frames are taken without waiting: the frame loop never
// blocks on the camera.
class V4l2Frames : public platform::FrameSource {
public:
    // Also cleans up after an Open that failed partway, so each step is undone only if it was
    // reached.
    ~V4l2Frames() override {
        if (fd_ < 0) return;
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Control(fd_, VIDIOC_STREAMOFF, &type);
        }
        for (const auto& buffer : buffers_) munmap(buffer.data(), buffer.size());
        close(fd_);
    }

    bool Open(const std::string& device, std::string* error) {
        fd_ = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return Fail(error, "cannot open camera " + device + ": " + std::strerror(errno));
        v4l2_capability capability{};
        if (Control(fd_, VIDIOC_QUERYCAP, &capability) < 0)
            return Fail(error, device + " is not a video device: " + std::strerror(errno));
        // capabilities describes the whole device and device_caps just this node, which matters
        // when one camera has several nodes.
        const unsigned caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                               : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            return Fail(error, device + " cannot stream video capture");
        if (!SetFormat(V4L2_PIX_FMT_YUYV) && !SetFormat(V4L2_PIX_FMT_MJPEG))
            return Fail(error, device + " offers neither YUYV nor MJPEG frames");

        v4l2_requestbuffers request{};
        request.count = kBuffers;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (Control(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
            return Fail(error, device + " refused capture buffers: " + std::strerror(errno));
        for (unsigned i = 0; i < request.count; ++i) {
            v4l2_buffer buffer = Buffer(i);
            if (Control(fd_, VIDIOC_QUERYBUF, &buffer) < 0) return Fail(error, device + ": " + std::strerror(errno));
            void* data = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
            if (data == MAP_FAILED) return Fail(error, device + ": cannot map a capture buffer");
            // Recorded right after mapping, so the destructor unmaps it if a later step fails. Its
            // position equals the driver's index, which Next relies on.
            buffers_.emplace_back(static_cast<std::uint8_t*>(data), buffer.length);
            // The driver fills only queued buffers, so they are all queued before streaming
            // starts.
            if (Control(fd_, VIDIOC_QBUF, &buffer) < 0) return Fail(error, device + ": " + std::strerror(errno));
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Control(fd_, VIDIOC_STREAMON, &type) < 0)
            return Fail(error, device + " cannot start streaming: " + std::strerror(errno));
        streaming_ = true;
        return true;
    }

    Status Next(std::shared_ptr<Texture>* frame, std::string* error) override {
        // Index 0 is just a starting value; the driver overwrites it with the index of the filled
        // buffer.
        v4l2_buffer buffer = Buffer(0);
        if (Control(fd_, VIDIOC_DQBUF, &buffer) < 0) {
            // The device was opened with O_NONBLOCK, so this means that no frame is ready.
            if (errno == EAGAIN) return Status::NotYet;
            if (error) *error = std::string("camera capture failed: ") + std::strerror(errno);
            return Status::Failed;
        }
        // bytesused is the part the driver filled, which for MJPEG is usually shorter than the
        // buffer.
        const std::span<const std::uint8_t> bytes(buffers_[buffer.index].data(), buffer.bytesused);
        std::string reason;
        *frame = Convert(bytes, &reason);
        // Queued again only once Convert has finished reading, since the driver may then overwrite
        // it. This happens for damaged frames too; otherwise each would cost a buffer until none
        // were left to fill.
        Control(fd_, VIDIOC_QBUF, &buffer);
        // A damaged frame now and then is normal for a camera: wait for the next one.
        return *frame ? Status::Frame : Status::NotYet;
    }

private:
    static bool Fail(std::string* error, std::string text) {
        if (error) *error = std::move(text);
        return false;
    }

    v4l2_buffer Buffer(unsigned index) const {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        return buffer;
    }

    // Drivers may answer VIDIOC_S_FMT with a format near the one asked for instead of an error, so
    // the pixel format is compared afterwards. The size is not insisted on: whatever the driver
    // chose is stored and used by Convert.
    bool SetFormat(unsigned pixelFormat) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = kWidth;
        format.fmt.pix.height = kHeight;
        format.fmt.pix.pixelformat = pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (Control(fd_, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != pixelFormat) return false;
        pixelFormat_ = pixelFormat;
        width_ = static_cast<int>(format.fmt.pix.width);
        height_ = static_cast<int>(format.fmt.pix.height);
        stride_ = static_cast<int>(format.fmt.pix.bytesperline);
        return true;
    }

    std::shared_ptr<Texture> Convert(std::span<const std::uint8_t> bytes, std::string* error) const {
        if (pixelFormat_ == V4L2_PIX_FMT_MJPEG) return backends::graphics::DecodeImage(bytes, error);
        // Rows may be padded, so the driver's stride is used when it gives one. Otherwise YUYV
        // takes 2 bytes a pixel: 640 wide gives 1280, and 480 rows need 614400 bytes.
        const int stride = stride_ > 0 ? stride_ : width_ * 2;
        if (bytes.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_)) return nullptr;
        auto picture = std::make_shared<Texture>(width_, height_);
        // Both Mats wrap existing memory, so the conversion goes from the capture buffer straight
        // into the texture.
        const cv::Mat yuyv(height_, width_, CV_8UC2, const_cast<std::uint8_t*>(bytes.data()),
                           static_cast<std::size_t>(stride));
        cv::Mat rgba(height_, width_, CV_8UC4, picture->pixels().data());
        cv::cvtColor(yuyv, rgba, cv::COLOR_YUV2RGBA_YUYV);
        return picture;
    }

    int fd_ = -1;
    bool streaming_ = false;
    unsigned pixelFormat_ = 0;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    // The spans do not own their mappings; the destructor unmaps them.
    std::vector<std::span<std::uint8_t>> buffers_;
};

}  // namespace

std::unique_ptr<platform::FrameSource> OpenV4l2Frames(const std::string& device, std::string* error) {
    auto source = std::make_unique<V4l2Frames>();
    // On failure the source is destroyed here, which releases whatever Open had acquired.
    if (!source->Open(device, error)) return nullptr;
    return source;
}

}  // namespace kestro::backends::tracking

#endif
