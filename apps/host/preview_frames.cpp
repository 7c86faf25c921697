/*
 * Turns offered frames into numbered JPEGs on a worker thread, so the drawing thread pays for a
 * copy and not for the encoding. One frame waits at a time: a newer offer replaces it, and viewers
 * share the latest picture.
 */
#include "host/preview_frames.h"

#include "kestro/backends/graphics/png_jpeg_codec.h"

namespace kestro::host {

FrameStream::FrameStream(int quality) : quality_(quality), worker_([this] { Work(); }) {}

FrameStream::~FrameStream() {
    Close();
    worker_.join();
}

void FrameStream::Offer(const engine::Texture& frame) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        waiting_ = frame;  // same size as the last: the copy reuses the buffer
        hasWaiting_ = true;
        ++offered_;
    }
    pending_.notify_one();
}

void FrameStream::Work() {
    engine::Texture frame;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            pending_.wait(lock, [this] { return hasWaiting_ || closed_; });
            if (closed_) return;
            // Swapping takes the frame without copying and leaves the old buffer for the next
            // Offer, so encoding runs outside the lock.
            std::swap(frame, waiting_);
            hasWaiting_ = false;
        }
        auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(backends::graphics::EncodeJpeg(frame, quality_));
        // A failed encoding publishes nothing; the previous picture and its number stay.
        if (jpeg->empty()) continue;
        {
            std::lock_guard lock(mutex_);
            latest_ = {latest_.number + 1, frame.width(), frame.height(), std::move(jpeg)};
        }
        published_.notify_all();
    }
}

JpegFrame FrameStream::WaitNewer(long after, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A timeout or Close also ends the wait, so callers must compare the returned number with
    // theirs.
    published_.wait_for(lock, timeout, [&] { return latest_.number > after || closed_; });
    return latest_;
}

JpegFrame FrameStream::Latest() {
    std::lock_guard lock(mutex_);
    return latest_;
}

long FrameStream::offered() {
    std::lock_guard lock(mutex_);
    return offered_;
}

long FrameStream::encoded() { return Latest().number; }

void FrameStream::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    pending_.notify_all();
    published_.notify_all();
}

}  // namespace kestro::host
