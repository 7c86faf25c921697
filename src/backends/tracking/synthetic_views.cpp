/*
 * Draws pages and clutter from seeded random numbers, and renders a page into a background as a
 * pinhole camera would see it, with picture faults added on top. Two further functions convert
 * between textures and RGB images. All randomness comes from the generator passed along or seeded
 * in each function, so adding or removing one draw changes everything drawn after it for the same
 * seed. Corners run top left, top right, bottom right, bottom left throughout, and the homography,
 * the outline and the hand's corner number all rely on that order.
 */
#include "kestro/backends/tracking/synthetic_views.h"

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace kestro::backends::tracking {

using engine::Texture;

namespace {

// The upper bound is exclusive, so the defaults cover 0 to 255 in each channel.
cv::Scalar RandomColour(cv::RNG& rng, int low = 0, int high = 256) {
    return {static_cast<double>(rng.uniform(low, high)), static_cast<double>(rng.uniform(low, high)),
            static_cast<double>(rng.uniform(low, high))};
}

cv::Point RandomPoint(cv::RNG& rng, cv::Size size) { return {rng.uniform(0, size.width), rng.uniform(0, size.height)}; }

std::string RandomWord(cv::RNG& rng) {
    std::string word;
    const int length = rng.uniform(3, 9);
    for (int i = 0; i < length; ++i) word.push_back(static_cast<char>('A' + rng.uniform(0, 26)));
    return word;
}

cv::Point2f Middle(cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; }

// A hand over one quarter of the page: a shaded skin-coloured palm reaching past the quarter's
// edges, with fingers, as someone holding the page covers it.
void DrawHand(cv::Mat& frame, const std::vector<cv::Point2f>& page, int corner) {
    // The corner's neighbours are found by wrapping round the outline: for corner 3, next is
    // corner 0 and previous is corner 2.
    const cv::Point2f c = page[static_cast<std::size_t>(corner)];
    const cv::Point2f next = Middle(c, page[static_cast<std::size_t>((corner + 1) % 4)]);
    const cv::Point2f previous = Middle(c, page[static_cast<std::size_t>((corner + 3) % 4)]);
    // The mean of the four corners, which under perspective is not quite where the page's own
    // centre lands.
    const cv::Point2f middle = Middle(Middle(page[0], page[2]), Middle(page[1], page[3]));
    // Past the corner and a little beyond the quarter's inner edges, as a real hand never stops
    // exactly at a line.
    const auto out = [&](cv::Point2f p, float by) { return p + (p - middle) * by; };
    // The points go round the palm in order, as fillConvexPoly fills the outline they trace.
    std::vector<cv::Point> palm;
    for (const cv::Point2f& p :
         {out(c, 0.25f), out(next, 0.05f), Middle(next, middle) + (middle - c) * 0.08f, middle + (middle - c) * 0.06f,
          Middle(previous, middle) + (middle - c) * 0.08f, out(previous, 0.05f)})
        palm.emplace_back(cv::Point(cvRound(p.x), cvRound(p.y)));
    cv::Mat hand = cv::Mat::zeros(frame.size(), CV_8UC1);
    cv::fillConvexPoly(hand, palm, cv::Scalar(255), cv::LINE_AA);
    // next is half a side away from the corner, so a finger is about 8% of that side thick: a 300
    // pixel side gives 150 * 0.16 = 24 pixels.
    const float finger = static_cast<float>(cv::norm(next - c)) * 0.16f;
    for (int i = 0; i < 4; ++i) {
        // Bases sit at 20, 40, 60 and 80% of the way from the side's midpoint to the middle, and
        // each finger points away from the covered corner.
        const cv::Point2f base = next + (middle - next) * (0.2f + 0.2f * static_cast<float>(i));
        const cv::Point2f tip = base + (middle - c) * 0.22f;
        cv::line(hand, base, tip, cv::Scalar(255), std::max(2, cvRound(finger)), cv::LINE_AA);
    }
    cv::Mat skin(frame.size(), CV_8UC3);
    for (int y = 0; y < skin.rows; ++y) {
        // Brightness runs from 0.75 at the top of the frame to 1 halfway down and back to 0.75 at
        // the bottom.
        const double shade = 0.75 + 0.25 * std::sin(static_cast<double>(y) / std::max(skin.rows, 1) * CV_PI);
        skin.row(y).setTo(cv::Scalar(224 * shade, 172 * shade, 140 * shade));
    }
    skin.copyTo(frame, hand);
}

void MotionBlur(cv::Mat& frame, float lengthPx, float degrees) {
    // Rounded up and made odd so that the kernel has a middle pixel: a length of 5.5 gives 6, then
    // 7.
    const int size = std::max(3, static_cast<int>(std::ceil(lengthPx)) | 1);
    cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
    const float angle = degrees * static_cast<float>(CV_PI) / 180.0f;
    const cv::Point2f half(std::cos(angle) * lengthPx / 2, std::sin(angle) * lengthPx / 2);
    const cv::Point2f centre(size / 2.0f, size / 2.0f);
    cv::line(kernel, centre - half, centre + half, cv::Scalar(1.0), 1, cv::LINE_AA);
    // Weights that add up to 1 keep the frame's brightness; only the gain is meant to change it.
    kernel /= cv::sum(kernel)[0];
    cv::filter2D(frame, frame, -1, kernel);
}

}  // namespace

// Works in layers, each covering the last: light paper, rectangles, circles, then lines and words
// in darker colours. Sizes follow the longer side, so a larger picture gets larger shapes, not
// more of them.
cv::Mat MakeMarkerPicture(std::uint32_t seed, cv::Size size) {
    cv::RNG rng(seed * 7919u + 17u);
    cv::Mat page(size, CV_8UC3, RandomColour(rng, 200, 256));
    const int scale = std::max(size.width, size.height);
    for (int i = 0; i < 14; ++i) {
        const cv::Point a = RandomPoint(rng, size);
        const cv::Point b = a + cv::Point(rng.uniform(-scale / 4, scale / 4), rng.uniform(-scale / 4, scale / 4));
        cv::rectangle(page, a, b, RandomColour(rng), cv::FILLED);
    }
    // At 640 pixels on the longer side the radii run from 16 to 79. A draw of 0 or 1 decides
    // between an outline 2 to 5 pixels thick and a filled disc.
    for (int i = 0; i < 12; ++i)
        cv::circle(page, RandomPoint(rng, size), rng.uniform(scale / 40, scale / 8), RandomColour(rng),
                   rng.uniform(0, 2) ? cv::FILLED : rng.uniform(2, 6), cv::LINE_AA);
    for (int i = 0; i < 10; ++i)
        cv::line(page, RandomPoint(rng, size), RandomPoint(rng, size), RandomColour(rng, 0, 120), rng.uniform(1, 5),
                 cv::LINE_AA);
    // Font numbers 0 to 7 are OpenCV's Hershey fonts.
    for (int i = 0; i < 12; ++i)
        cv::putText(page, RandomWord(rng), RandomPoint(rng, size), rng.uniform(0, 8),
                    scale / 600.0 * rng.uniform(0.6, 1.8), RandomColour(rng, 0, 100), rng.uniform(1, 4), cv::LINE_AA);
    return page;
}

cv::Mat MakeClutter(std::uint32_t seed, cv::Size size) {
    // Seeded differently from MakeMarkerPicture, so page 5 and clutter 5 do not draw the same
    // sequence.
    cv::RNG rng(seed * 104729u + 3u);
    cv::Mat clutter(size, CV_8UC3);
    // A soft gradient under many overlapping blobs and streaks: textured but page-free.
    for (int y = 0; y < size.height; ++y)
        clutter.row(y).setTo(cv::Scalar(40 + 120.0 * y / size.height, 90, 160 - 100.0 * y / size.height));
    const int scale = std::max(size.width, size.height);
    for (int i = 0; i < 40; ++i)
        cv::ellipse(clutter, RandomPoint(rng, size),
                    cv::Size(rng.uniform(scale / 60, scale / 10), rng.uniform(scale / 60, scale / 10)),
                    rng.uniform(0.0, 180.0), 0, 360, RandomColour(rng), cv::FILLED, cv::LINE_AA);
    for (int i = 0; i < 30; ++i)
        cv::line(clutter, RandomPoint(rng, size), RandomPoint(rng, size), RandomColour(rng), rng.uniform(1, 8),
                 cv::LINE_AA);
    for (int i = 0; i < 8; ++i)
        cv::putText(clutter, RandomWord(rng), RandomPoint(rng, size), rng.uniform(0, 8),
                    scale / 900.0 * rng.uniform(0.5, 2.0), RandomColour(rng), rng.uniform(1, 3), cv::LINE_AA);
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 12);
    cv::add(clutter, noise, clutter);
    return clutter;
}

// Projects the four corners, derives one homography from them, warps the page with it and then
// degrades the whole frame. Noise comes last because a blur after it would smooth it away.
cv::Mat RenderView(const cv::Mat& background, const cv::Mat& page, const ViewParams& view, Quad* outline,
                   std::uint32_t noiseSeed) {
    const cv::Size frame = background.size();
    const float h = view.heightFraction * static_cast<float>(frame.height);
    // The width keeps the page's proportions: a 480 x 640 page at half of a 480 pixel high frame
    // is 240 high and 180 wide.
    const float w = h * static_cast<float>(page.cols) / static_cast<float>(page.rows);
    // The page's corners around its centre, tilted back about its horizontal axis and then
    // turned about its vertical one with a simple pinhole (the far edge recedes), then turned in
    // the image plane.
    const float tilt = view.tiltDegrees * static_cast<float>(CV_PI) / 180.0f;
    const float pan = view.panDegrees * static_cast<float>(CV_PI) / 180.0f;
    const float depth = 2.0f * h;  // camera distance in page units: a moderate field of view
    const float turn = view.rotationDegrees * static_cast<float>(CV_PI) / 180.0f;
    const cv::Point2f centre(view.centre.x * frame.width, view.centre.y * frame.height);
    const cv::Point2f corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    std::vector<cv::Point2f> destination;
    for (const auto& c : corners) {
        const float y = c.y * std::cos(tilt);
        // A positive tilt moves the top edge away. At 40 degrees without pan, the top corners get
        // z = 2.32h and shrink by 0.86, while the bottom ones get z = 1.68h and grow by 1.19.
        const float zTilt = -c.y * std::sin(tilt);
        const float x = c.x * std::cos(pan) + zTilt * std::sin(pan);
        const float z = depth - c.x * std::sin(pan) + zTilt * std::cos(pan);
        const cv::Point2f projected(x * depth / z, y * depth / z);
        // Image y points down, so a positive turn is clockwise on screen.
        destination.emplace_back(centre.x + projected.x * std::cos(turn) - projected.y * std::sin(turn),
                                 centre.y + projected.x * std::sin(turn) + projected.y * std::cos(turn));
    }
    // Shrink the page near its size in the frame first, as a camera's pixels average the print.
    cv::Mat print = page;
    if (h < 0.8f * static_cast<float>(page.rows))
        cv::resize(page, print, cv::Size(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h))), 0, 0,
                   cv::INTER_AREA);
    // Taken from the print, not the page, because the resize cut its size to whole pixels and the
    // homography must start at its real corners.
    const float pw = static_cast<float>(print.cols);
    const float ph = static_cast<float>(print.rows);
    const std::vector<cv::Point2f> source{{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    const cv::Mat homography = cv::getPerspectiveTransform(source, destination);
    cv::Mat view3 = background.clone();
    // The transparent border leaves pixels outside the page as they were, which is why view3
    // starts as a copy of the background.
    cv::warpPerspective(print, view3, homography, frame, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    // These are the projected corners, reported even where they fall outside the frame or under
    // the hand.
    if (outline) *outline = {destination[0], destination[1], destination[2], destination[3]};
    if (view.coveredQuarter >= 0) DrawHand(view3, destination, view.coveredQuarter % 4);
    if (view.blurSigma > 0.0f) cv::GaussianBlur(view3, view3, cv::Size(), view.blurSigma);
    if (view.motionBlurPx >= 1.0f) MotionBlur(view3, view.motionBlurPx, view.motionBlurDegrees);
    // Values are clipped at 255: with a gain of 1.4, a level of 200 would be 280 and becomes 255.
    view3.convertTo(view3, -1, view.gain, 0.0);
    if (view.noise > 0.0f) {
        cv::RNG rng(noiseSeed + 1u);
        // Signed 16 bit values let the noise darken as well as brighten; the sum is clipped to 0
        // to 255 only on the way back to 8 bits.
        cv::Mat noise(frame, CV_16SC3);
        rng.fill(noise, cv::RNG::NORMAL, 0, view.noise);
        cv::Mat wide;
        view3.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(view3, CV_8UC3);
    }
    return view3;
}

cv::Mat RgbFromTexture(const Texture& texture) {
    const std::size_t expected = static_cast<std::size_t>(texture.width()) *
                                 static_cast<std::size_t>(texture.height()) * texture.channels();
    // The Mat below trusts the size it is given, so a buffer too short for it is turned away
    // first.
    if (texture.width() <= 0 || texture.height() <= 0 || texture.pixels().size() < expected) return {};
    const int type = texture.channels() == 4 ? CV_8UC4 : CV_8UC3;
    const cv::Mat view(texture.height(), texture.width(), type, const_cast<std::uint8_t*>(texture.pixels().data()));
    // view only borrows the texture's memory, so the caller gets a copy that can outlive the
    // texture.
    if (texture.channels() != 4) return view.clone();
    cv::Mat rgb;
    cv::cvtColor(view, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

// Pan, motion blur and the covering hand keep their defaults, so these views never contain them.
ViewParams RandomHandHeldView(cv::RNG& rng, float minHeight) {
    ViewParams view;
    view.heightFraction = rng.uniform(minHeight, 0.9f);
    view.centre = {rng.uniform(0.4f, 0.6f), rng.uniform(0.45f, 0.55f)};
    view.rotationDegrees = rng.uniform(-40.0f, 40.0f);
    view.tiltDegrees = rng.uniform(-40.0f, 40.0f);
    view.blurSigma = rng.uniform(0.0f, 1.5f);
    view.gain = rng.uniform(0.5f, 1.4f);
    view.noise = rng.uniform(0.0f, 6.0f);
    return view;
}

std::shared_ptr<Texture> TextureFromRgb(const cv::Mat& rgb) {
    auto texture = std::make_shared<Texture>(rgb.cols, rgb.rows);
    // Wraps the texture's own pixels. Size and type already match what cvtColor produces, so it
    // writes straight into the texture; on a mismatch it would allocate a new image and leave the
    // texture unfilled.
    cv::Mat rgba(rgb.rows, rgb.cols, CV_8UC4, texture->pixels().data());
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return texture;
}

}  // namespace kestro::backends::tracking
