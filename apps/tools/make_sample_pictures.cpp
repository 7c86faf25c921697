// Draws the pictures of the sample content pack (without their lettering, which
// scripts/make-content adds with ffmpeg): the dome's stadium bowl, the room the AR camera sees,
// the door, the five program pages, the hotspot, player and button artwork.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kestro/backends/graphics/png_jpeg_codec.h"

namespace kestro {

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

// Colours are given as R, G, B and written as OpenCV's B, G, R.
cv::Scalar Rgb(int r, int g, int b, int a = 255) { return {double(b), double(g), double(r), double(a)}; }

// A repeatable pseudo-random number from 0 to 1 for two integers.
double Hash(int a, int b) {
    std::uint32_t h = static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xffffff) / double(0xffffff);
}

cv::Vec3b Mix(cv::Vec3b a, cv::Vec3b b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {cv::saturate_cast<uchar>(a[0] + (b[0] - a[0]) * t), cv::saturate_cast<uchar>(a[1] + (b[1] - a[1]) * t),
            cv::saturate_cast<uchar>(a[2] + (b[2] - a[2]) * t)};
}

cv::Vec3b Bgr(int r, int g, int b) { return {uchar(b), uchar(g), uchar(r)}; }

// Where the viewer stands on the pitch, in metres from the centre spot.
constexpr double kViewerX = -19.0, kViewerY = 9.0, kEye = 1.7;
// The stands end, and the roof's fascia begins and ends, at these elevations: the fascia is a
// band of the picture at a fixed height, where scripts/make-content letters the stands' names.
constexpr double kStandsTop = 21.0, kFasciaTop = 27.0;

// The horizontal distance from the viewer to the front of the stands along a heading: the
// stands follow an ellipse around the pitch.
double StandsFront(double heading) {
    const double ax = 64.0, ay = 46.0;
    const double c = std::cos(heading), s = std::sin(heading);
    // |(v + t d) / axes| = 1, solved for t > 0.
    const double A = c * c / (ax * ax) + s * s / (ay * ay);
    const double B = 2.0 * (kViewerX * c / (ax * ax) + kViewerY * s / (ay * ay));
    const double C = kViewerX * kViewerX / (ax * ax) + kViewerY * kViewerY / (ay * ay) - 1.0;
    return (-B + std::sqrt(B * B - 4.0 * A * C)) / (2.0 * A);
}

// Distance from a point on the pitch to its nearest painted line, in metres.
double LineDistance(double x, double y) {
    const double ax = std::abs(x), ay = std::abs(y);
    auto segment = [](double px, double py, double x0, double y0, double x1, double y1) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(px - x0 - t * dx, py - y0 - t * dy);
    };
    double d = std::abs(std::hypot(x, y) - 9.15);            // centre circle
    d = std::min(d, segment(ax, ay, 0, 0, 0, 34));           // halfway line
    d = std::min(d, segment(ax, ay, 0, 34, 52.5, 34));       // touchline
    d = std::min(d, segment(ax, ay, 52.5, 0, 52.5, 34));     // goal line
    d = std::min(d, segment(ax, ay, 36.0, 0, 36.0, 20.16));  // penalty area
    d = std::min(d, segment(ax, ay, 36.0, 20.16, 52.5, 20.16));
    d = std::min(d, segment(ax, ay, 47.0, 0, 47.0, 9.16));  // goal area
    d = std::min(d, segment(ax, ay, 47.0, 9.16, 52.5, 9.16));
    return d;
}

// The colour seen along one ray from the viewer's eye.
cv::Vec3b StadiumRay(double heading, double elevation, double pixel) {
    const cv::Vec3b team[3] = {Bgr(200, 30, 40), Bgr(240, 240, 240), Bgr(30, 60, 170)};
    const double slope = std::tan(35.0 * kPi / 180.0);  // of the stands
    const double rise = std::tan(elevation);
    const double front = StandsFront(heading);
    const double degrees = elevation * 180.0 / kPi;
    const double ground = elevation < 0 ? kEye / -rise : 1e9;
    if (ground < front) {
        const double x = kViewerX + ground * std::cos(heading), y = kViewerY + ground * std::sin(heading);
        const bool onPitch = std::abs(x) < 54.5 && std::abs(y) < 36.0;
        cv::Vec3b colour = static_cast<int>(std::floor((x + 52.5) / 5.25)) % 2 ? Bgr(58, 138, 56) : Bgr(74, 158, 66);
        if (!onPitch) colour = Bgr(52, 112, 60);
        // Lines 12 cm wide, softened by how much ground one pixel covers there.
        const double footprint = ground * ground / kEye * pixel;
        colour = Mix(colour, Bgr(240, 244, 236),
                     (0.06 + 0.5 * footprint - LineDistance(x, y)) / std::max(footprint, 0.02));
        return Mix(colour, Bgr(150, 170, 160), ground / 500.0);  // haze
    }
    if (degrees < kStandsTop) {
        // Where the ray meets the stands' slope: rows of seats, mostly full.
        const double t = (kEye + front * slope) / std::max(slope - rise, 1e-6);
        const double along = t - front;
        const int row = static_cast<int>(along / 1.6);
        // Seats counted along the row's own arc, so that a fan is one blob, not a streak.
        const int seat = static_cast<int>(heading * (front + row * 1.6) / 1.4);
        const double who = Hash(row, seat);
        cv::Vec3b colour = Bgr(180, 30, 42);  // empty seats
        if (who < 0.82) {
            const double shade = Hash(seat, row + 7);
            colour = shade < 0.45  ? team[0]
                     : shade < 0.7 ? team[1]
                                   : Bgr(int(60 + 150 * shade), int(50 + 120 * who), int(40 + 90 * shade));
        }
        if (Hash(seat / 5, row / 3) > 0.975) colour = team[2];                               // flags
        if (static_cast<int>(heading * 180.0 / kPi) % 30 == 0) colour = Bgr(100, 100, 108);  // gangways
        // The upper rows fall into the roof's shade.
        return Mix(colour, Bgr(20, 20, 30), 0.15 + 0.55 * std::max(0.0, degrees) / kStandsTop);
    }
    if (degrees < kFasciaTop) {
        // The roof's fascia, with floodlights along its lower edge.
        const bool light = degrees < kStandsTop + 1.2 && std::fmod(heading * 180.0 / kPi, 12.0) < 2.0;
        return light ? Bgr(255, 252, 220) : Bgr(34, 40, 58);
    }
    // Sky: deep blue overhead, paler towards the roof, with soft clouds.
    const double up = (degrees - kFasciaTop) / (90.0 - kFasciaTop);
    const cv::Vec3b sky = Mix(Bgr(176, 210, 242), Bgr(40, 100, 200), std::sqrt(up));
    const double cloud = std::sin(heading * 3.0 + 1.3) * std::sin(elevation * 7.0 + heading) +
                         0.6 * std::sin(heading * 8.0 + elevation * 13.0) +
                         0.3 * std::sin(heading * 17.0 - elevation * 23.0);
    return Mix(sky, Bgr(250, 252, 255), (cloud - 0.6) * 1.2 * (1.0 - up));
}

// A 360-degree picture taken from the pitch of a full stadium on a sunny afternoon: the pitch
// below, the stands all round, the roof and the sky above (equirectangular, 2 x 2 samples a
// pixel).
cv::Mat Stadium(cv::Size size) {
    cv::Mat dome(size, CV_8UC3);
    const double pixel = kPi / size.height;
    for (int py = 0; py < size.height; ++py)
        for (int px = 0; px < size.width; ++px) {
            cv::Vec3d sum(0, 0, 0);
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    const double heading = (px + 0.25 + 0.5 * sx) / size.width * 2.0 * kPi;
                    const double elevation = (0.5 - (py + 0.25 + 0.5 * sy) / size.height) * kPi;
                    const cv::Vec3b c = StadiumRay(heading, elevation, pixel);
                    sum += cv::Vec3d(c[0], c[1], c[2]);
                }
            dome.at<cv::Vec3b>(py, px) = cv::Vec3b(cv::saturate_cast<uchar>(sum[0] / 4),
                                                   cv::saturate_cast<uchar>(sum[1] / 4),
                                                   cv::saturate_cast<uchar>(sum[2] / 4));
        }
    return dome;
}

// A living room seen by a phone held at chest height: wall, window, picture, sofa, lamp, a rug
// on the wooden floor where the portal will stand.
cv::Mat Room(cv::Size size) {
    cv::Mat room(size, CV_8UC3);
    const int horizon = size.height * 45 / 100;
    for (int y = 0; y < size.height; ++y) {
        const cv::Vec3b c = y < horizon ? Mix(Bgr(226, 214, 190), Bgr(200, 186, 160), double(y) / horizon)
                                        : Mix(Bgr(150, 102, 62), Bgr(120, 78, 44),
                                              double(y - horizon) / (size.height - horizon));
        room.row(y).setTo(cv::Scalar(c[0], c[1], c[2]));
    }
    // Floorboards converging to the middle of the wall's foot.
    const cv::Point vanish(size.width / 2, horizon - size.height / 3);
    for (int i = -12; i <= 12; ++i) {
        const double x = size.width / 2 + i * size.width / 7.0;
        const double t = double(size.height - horizon) / (size.height - vanish.y);
        const cv::Point bottom(int(x), size.height);
        const cv::Point top(int(vanish.x + (x - vanish.x) * (1.0 - t)), horizon);
        cv::line(room, top, bottom, Rgb(96, 62, 34), 2, cv::LINE_AA);
    }
    for (int i = 0; i < 9; ++i) {
        const int y = horizon + int((size.height - horizon) * std::pow(i / 9.0, 1.6));
        cv::line(room, {0, y}, {size.width, y}, Rgb(110, 72, 40), 1, cv::LINE_AA);
    }
    cv::line(room, {0, horizon}, {size.width, horizon}, Rgb(245, 240, 230), 6);  // skirting board
    // The window with sky and a tree.
    const cv::Rect window(size.width * 8 / 100, size.height * 8 / 100, size.width * 36 / 100, size.height * 22 / 100);
    cv::rectangle(room, window, Rgb(150, 200, 240), cv::FILLED);
    cv::circle(room, {window.x + window.width * 3 / 4, window.y + window.height * 2 / 3}, window.width / 4,
               Rgb(70, 140, 70), cv::FILLED, cv::LINE_AA);
    cv::rectangle(room, window, Rgb(250, 250, 250), 8);
    cv::line(room, {window.x + window.width / 2, window.y}, {window.x + window.width / 2, window.y + window.height},
             Rgb(250, 250, 250), 6);
    // A framed team photo.
    const cv::Rect frame(size.width * 56 / 100, size.height * 10 / 100, size.width * 34 / 100, size.height * 15 / 100);
    cv::rectangle(room, frame, Rgb(200, 30, 40), cv::FILLED);
    for (int i = 0; i < 7; ++i)
        cv::circle(room, {frame.x + frame.width * (i + 1) / 8, frame.y + frame.height * 2 / 3}, frame.width / 20,
                   Rgb(250, 220, 190), cv::FILLED, cv::LINE_AA);
    cv::rectangle(room, frame, Rgb(60, 40, 20), 7);
    // The sofa against the wall.
    const int seat = horizon + size.height / 40;
    cv::rectangle(room, {size.width * 4 / 100, horizon - size.height * 12 / 100}, {size.width * 70 / 100, seat},
                  Rgb(60, 90, 140), cv::FILLED);
    cv::rectangle(room, {size.width * 4 / 100, horizon - size.height * 5 / 100}, {size.width * 70 / 100, seat},
                  Rgb(50, 76, 122), cv::FILLED);
    for (int x : {size.width * 4 / 100, size.width * 66 / 100})
        cv::rectangle(room, {x, horizon - size.height * 8 / 100}, {x + size.width * 4 / 100, seat}, Rgb(44, 66, 110),
                      cv::FILLED);
    cv::rectangle(room, {size.width * 14 / 100, horizon - size.height * 10 / 100},
                  {size.width * 26 / 100, horizon - size.height * 5 / 100}, Rgb(200, 30, 40), cv::FILLED);  // cushion
    // A standing lamp.
    const int lampX = size.width * 84 / 100;
    cv::line(room, {lampX, horizon - size.height * 18 / 100}, {lampX, horizon + size.height / 50}, Rgb(40, 40, 40), 4);
    const std::vector<cv::Point> shade{{lampX - 30, horizon - size.height * 18 / 100},
                                       {lampX + 30, horizon - size.height * 18 / 100},
                                       {lampX + 20, horizon - size.height * 24 / 100},
                                       {lampX - 20, horizon - size.height * 24 / 100}};
    cv::fillConvexPoly(room, shade, Rgb(250, 236, 180), cv::LINE_AA);
    // A round rug on the floor, seen at an angle.
    const cv::Point rug(size.width / 2, horizon + (size.height - horizon) * 55 / 100);
    cv::ellipse(room, rug, {size.width * 40 / 100, size.height * 9 / 100}, 0, 0, 360, Rgb(220, 200, 150), cv::FILLED,
                cv::LINE_AA);
    cv::ellipse(room, rug, {size.width * 32 / 100, size.height * 7 / 100}, 0, 0, 360, Rgb(180, 60, 50), 6, cv::LINE_AA);
    cv::ellipse(room, rug, {size.width * 20 / 100, size.height * 4 / 100}, 0, 0, 360, Rgb(60, 90, 140), 5, cv::LINE_AA);
    return room;
}

// A tunnel door: a steel frame, a wooden door with four panels, a push bar and a sign plate
// (lettered later).
cv::Mat Door(cv::Size size) {
    cv::Mat door(size, CV_8UC3, cv::Scalar(Rgb(70, 74, 80)));
    const cv::Rect leaf(size.width / 10, size.height / 20, size.width * 8 / 10, size.height * 19 / 20);
    for (int x = leaf.x; x < leaf.x + leaf.width; ++x) {
        const double grain = 0.5 + 0.5 * std::sin(x * 0.35) * std::sin(x * 0.07 + 1.0);
        cv::line(door, {x, leaf.y}, {x, leaf.y + leaf.height},
                 cv::Scalar(Mix(Bgr(150, 96, 52), Bgr(122, 74, 38), grain)), 1);
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const cv::Rect panel(leaf.x + leaf.width * (2 + 10 * c) / 24, leaf.y + leaf.height * (r ? 56 : 24) / 100,
                                 leaf.width * 9 / 24, leaf.height * (r ? 38 : 26) / 100);
            cv::rectangle(door, panel, Rgb(96, 58, 28), 5);
            cv::rectangle(door, panel + cv::Point(3, 3) - cv::Size(6, 6), Rgb(176, 118, 66), 2);
        }
    cv::rectangle(door, {leaf.x + leaf.width / 8, leaf.y + leaf.height * 50 / 100},
                  {leaf.x + leaf.width * 7 / 8, leaf.y + leaf.height * 53 / 100}, Rgb(200, 204, 210), cv::FILLED);
    cv::rectangle(door, {leaf.x + leaf.width / 6, leaf.y + leaf.height * 5 / 100},
                  {leaf.x + leaf.width * 5 / 6, leaf.y + leaf.height * 17 / 100}, Rgb(200, 30, 40), cv::FILLED);
    cv::rectangle(door, leaf, Rgb(40, 40, 44), 4);
    return door;
}

// Shapes in many sizes and colours scattered over an area, so that a page has texture all over.
void Confetti(cv::Mat& page, cv::Rect area, std::uint32_t seed, int count) {
    cv::RNG rng(seed);
    for (int i = 0; i < count; ++i) {
        const cv::Point p(area.x + rng.uniform(0, area.width), area.y + rng.uniform(0, area.height));
        const int r = rng.uniform(4, 22);
        const cv::Scalar colour = Rgb(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        switch (rng.uniform(0, 4)) {
            case 0: cv::circle(page, p, r, colour, rng.uniform(0, 2) ? cv::FILLED : 3, cv::LINE_AA); break;
            case 1: cv::rectangle(page, p, p + cv::Point(r * 2, r), colour, cv::FILLED); break;
            case 2: {
                const std::vector<cv::Point> tri{p, p + cv::Point(r * 2, r / 2), p + cv::Point(r / 2, r * 2)};
                cv::fillConvexPoly(page, tri, colour, cv::LINE_AA);
                break;
            }
            default:
                cv::line(page, p, p + cv::Point(rng.uniform(-40, 40), rng.uniform(-40, 40)), colour, 3, cv::LINE_AA);
        }
    }
}

void Pitch(cv::Mat& page, cv::Rect area) {
    cv::rectangle(page, area, Rgb(60, 150, 60), cv::FILLED);
    for (int i = 0; i < 8; i += 2)
        cv::rectangle(page, {area.x + area.width * i / 8, area.y, area.width / 8, area.height}, Rgb(72, 166, 70),
                      cv::FILLED);
    const cv::Scalar white = Rgb(245, 245, 245);
    cv::rectangle(page, area, white, 3);
    cv::line(page, {area.x + area.width / 2, area.y}, {area.x + area.width / 2, area.y + area.height}, white, 3);
    cv::circle(page, {area.x + area.width / 2, area.y + area.height / 2}, area.height / 6, white, 3, cv::LINE_AA);
    for (int side : {0, 1}) {
        const int x = side ? area.x + area.width - area.width / 6 : area.x;
        cv::rectangle(page, {x, area.y + area.height / 4, area.width / 6, area.height / 2}, white, 3);
    }
    cv::RNG rng(5);
    for (int i = 0; i < 11; ++i) {
        const cv::Point p(area.x + rng.uniform(20, area.width - 20), area.y + rng.uniform(20, area.height - 20));
        cv::circle(page, p, 9, Rgb(200, 30, 40), cv::FILLED, cv::LINE_AA);
        cv::circle(page, p + cv::Point(rng.uniform(-50, 50), rng.uniform(-40, 40)), 9, Rgb(30, 60, 170), cv::FILLED,
                   cv::LINE_AA);
        cv::arrowedLine(page, p, p + cv::Point(rng.uniform(-60, 60), rng.uniform(-50, 50)), Rgb(250, 230, 60), 2,
                        cv::LINE_AA, 0, 0.2);
    }
}

void Shirt(cv::Mat& page, cv::Point centre, int size, cv::Scalar colour, cv::Scalar trim) {
    const int s = size;
    const std::vector<cv::Point> body{{centre.x - s / 2, centre.y - s / 2},
                                      {centre.x - s / 6, centre.y - s / 2},
                                      {centre.x, centre.y - s / 3},
                                      {centre.x + s / 6, centre.y - s / 2},
                                      {centre.x + s / 2, centre.y - s / 2},
                                      {centre.x + s * 8 / 10, centre.y - s / 6},
                                      {centre.x + s * 6 / 10, centre.y},
                                      {centre.x + s * 4 / 10, centre.y - s / 8},
                                      {centre.x + s * 4 / 10, centre.y + s / 2},
                                      {centre.x - s * 4 / 10, centre.y + s / 2},
                                      {centre.x - s * 4 / 10, centre.y - s / 8},
                                      {centre.x - s * 6 / 10, centre.y},
                                      {centre.x - s * 8 / 10, centre.y - s / 6}};
    cv::fillPoly(page, std::vector<std::vector<cv::Point>>{body}, colour, cv::LINE_AA);
    cv::polylines(page, body, true, trim, 4, cv::LINE_AA);
}

void Trophy(cv::Mat& page, cv::Point centre, int size) {
    const cv::Scalar gold = Rgb(236, 186, 40), dark = Rgb(170, 120, 20);
    const int s = size;
    cv::ellipse(page, {centre.x, centre.y - s / 3}, {s / 2, s / 2}, 0, 0, 180, gold, cv::FILLED, cv::LINE_AA);
    cv::rectangle(page, {centre.x - s / 2, centre.y - s / 2}, {centre.x + s / 2, centre.y - s / 3}, gold, cv::FILLED);
    for (int side : {-1, 1})
        cv::ellipse(page, {centre.x + side * s / 2, centre.y - s / 4}, {s / 5, s / 4}, 0, side < 0 ? 90 : -90,
                    side < 0 ? 270 : 90, gold, 8, cv::LINE_AA);
    cv::rectangle(page, {centre.x - s / 12, centre.y + s / 6}, {centre.x + s / 12, centre.y + s / 2}, dark, cv::FILLED);
    cv::rectangle(page, {centre.x - s / 3, centre.y + s / 2}, {centre.x + s / 3, centre.y + s * 7 / 10},
                  Rgb(90, 60, 30), cv::FILLED);
    cv::ellipse(page, {centre.x - s / 5, centre.y - s / 4}, {s / 12, s / 5}, 20, 0, 360, Rgb(255, 240, 170), cv::FILLED,
                cv::LINE_AA);
}

void Ticket(cv::Mat& page, cv::Rect area) {
    cv::rectangle(page, area, Rgb(250, 240, 210), cv::FILLED);
    cv::rectangle(page, area, Rgb(200, 30, 40), 4);
    cv::line(page, {area.x + area.width * 7 / 10, area.y}, {area.x + area.width * 7 / 10, area.y + area.height},
             Rgb(120, 120, 120), 2);
    // A seat plan: blocks of different sizes with the chosen seat marked.
    cv::RNG rng(12);
    for (int i = 0; i < 14; ++i) {
        const cv::Point p(area.x + 14 + (i % 7) * (area.width * 7 / 10 - 20) / 7,
                          area.y + 16 + (i / 7) * area.height / 2);
        cv::rectangle(page, p, p + cv::Point(rng.uniform(14, 34), rng.uniform(18, area.height / 2 - 24)),
                      Rgb(rng.uniform(40, 200), rng.uniform(40, 120), rng.uniform(60, 220)), cv::FILLED);
    }
    cv::circle(page, {area.x + area.width * 85 / 100, area.y + area.height / 2}, area.height / 4, Rgb(30, 60, 170), 6,
               cv::LINE_AA);
}

void Stand(cv::Mat& page, cv::Rect area) {
    cv::rectangle(page, area, Rgb(150, 196, 236), cv::FILLED);
    for (int row = 0; row < 14; ++row) {
        const int y = area.y + area.height * (4 + row) / 20;
        const int inset = row * area.width / 60;
        cv::rectangle(page, {area.x + area.width / 12 - inset, y},
                      {area.x + area.width * 11 / 12 + inset, y + area.height / 20},
                      row % 2 ? Rgb(190, 40, 48) : Rgb(170, 24, 36), cv::FILLED);
        for (int x = area.x + area.width / 12 - inset; x < area.x + area.width * 11 / 12 + inset; x += 9)
            if (Hash(x, row) < 0.7)
                cv::circle(page, {x, y + 2}, 3, Hash(row, x) < 0.5 ? Rgb(240, 240, 240) : Rgb(250, 210, 170),
                           cv::FILLED);
    }
    cv::rectangle(page, {area.x, area.y + area.height / 10}, {area.x + area.width, area.y + area.height / 5},
                  Rgb(210, 214, 222), cv::FILLED);
    cv::rectangle(page, {area.x, area.y + area.height * 9 / 10}, {area.x + area.width, area.y + area.height},
                  Rgb(60, 150, 60), cv::FILLED);
}

// A program page: a coloured header band (lettered later), a drawing of what the page is about,
// and shapes all over so that the camera finds it from every part.
cv::Mat Page(int number) {
    const cv::Size size(480, 640);
    const cv::Scalar papers[5] = {Rgb(250, 246, 236), Rgb(236, 244, 252), Rgb(252, 240, 240), Rgb(246, 250, 236),
                                  Rgb(244, 238, 252)};
    const cv::Scalar bands[5] = {Rgb(200, 30, 40), Rgb(30, 70, 170), Rgb(20, 130, 90), Rgb(210, 140, 20),
                                 Rgb(110, 50, 150)};
    cv::Mat page(size, CV_8UC3, papers[number - 1]);
    Confetti(page, {0, 110, size.width, size.height - 110}, 1000u + static_cast<std::uint32_t>(number), 110);
    const cv::Rect art(40, 170, 400, 300);
    switch (number) {
        case 1: Pitch(page, art); break;
        case 2:
            cv::rectangle(page, art, Rgb(230, 236, 250), cv::FILLED);
            Shirt(page, {240, 320}, 190, Rgb(30, 70, 170), Rgb(250, 250, 250));
            break;
        case 3: Ticket(page, {40, 230, 400, 170}); break;
        case 4:
            cv::rectangle(page, art, Rgb(60, 40, 70), cv::FILLED);
            Trophy(page, {240, 330}, 170);
            break;
        case 5: Stand(page, art); break;
    }
    cv::rectangle(page, art, Rgb(40, 40, 40), 3);
    cv::rectangle(page, {0, 0, size.width, 110}, bands[number - 1], cv::FILLED);
    cv::rectangle(page, {0, size.height - 90, size.width, 90}, bands[number - 1], cv::FILLED);
    return page;
}

// Artwork whose background is see-through: drawn on black, with alpha from a mask.
cv::Mat WithAlpha(const cv::Mat& bgr, const cv::Mat& mask) {
    std::vector<cv::Mat> channels;
    cv::split(bgr, channels);
    channels.push_back(mask);
    cv::Mat out;
    cv::merge(channels, out);
    return out;
}

// The capture button: a white shutter ring on a dark disc.
cv::Mat CaptureButton(int side) {
    cv::Mat picture(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat mask(side, side, CV_8UC1, cv::Scalar(0));
    const cv::Point c(side / 2, side / 2);
    cv::circle(mask, c, side / 2 - 2, 255, cv::FILLED, cv::LINE_AA);
    cv::circle(picture, c, side / 2 - 2, Rgb(30, 30, 36), cv::FILLED, cv::LINE_AA);
    cv::circle(picture, c, side * 2 / 5, Rgb(250, 250, 250), side / 16, cv::LINE_AA);
    cv::circle(picture, c, side * 3 / 10, Rgb(200, 30, 40), cv::FILLED, cv::LINE_AA);
    return WithAlpha(picture, mask);
}

// The generate screen's artwork: a glowing ring standing on the floor, the portal to be.
cv::Mat PortalRing(int side) {
    cv::Mat picture(side, side, CV_8UC3, cv::Scalar(Rgb(16, 24, 48)));
    const cv::Point c(side / 2, side * 45 / 100);
    for (int r = side * 36 / 100; r > side * 24 / 100; r -= 2)
        cv::ellipse(
            picture, c, {r * 7 / 10, r}, 0, 0, 360,
            cv::Scalar(Mix(Bgr(255, 120, 20), Bgr(255, 230, 120), double(side * 36 / 100 - r) / (side * 12 / 100))), 3,
            cv::LINE_AA);
    cv::ellipse(picture, {side / 2, side * 80 / 100}, {side * 30 / 100, side * 5 / 100}, 0, 0, 360, Rgb(60, 70, 110),
                cv::FILLED, cv::LINE_AA);
    return picture;
}

// The hunt's ghost overlay: see-through, with the corners of a page to line up.
cv::Mat Ghost(cv::Size size) {
    cv::Mat picture(size, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    const cv::Rect page(size.width / 6, size.height / 5, size.width * 2 / 3, size.height * 3 / 5);
    const int arm = size.width / 6;
    const cv::Point corners[4] = {page.tl(), {page.br().x, page.y}, page.br(), {page.x, page.br().y}};
    for (int i = 0; i < 4; ++i) {
        const cv::Point dx(i == 0 || i == 3 ? arm : -arm, 0), dy(0, i < 2 ? arm : -arm);
        cv::line(mask, corners[i], corners[i] + dx, 230, 6, cv::LINE_AA);
        cv::line(mask, corners[i], corners[i] + dy, 230, 6, cv::LINE_AA);
    }
    cv::rectangle(mask, {0, size.height * 86 / 100, size.width, size.height * 10 / 100}, 150, cv::FILLED);
    cv::rectangle(picture, {0, size.height * 86 / 100, size.width, size.height * 10 / 100}, cv::Scalar(0, 0, 0),
                  cv::FILLED);
    return WithAlpha(picture, mask);
}

// A light bulb for the hint pop-up.
cv::Mat Bulb(int side) {
    cv::Mat picture(side, side, CV_8UC3, cv::Scalar(Rgb(30, 70, 170)));
    cv::circle(picture, {side / 2, side * 40 / 100}, side / 4, Rgb(255, 226, 90), cv::FILLED, cv::LINE_AA);
    cv::rectangle(picture, {side * 41 / 100, side * 60 / 100}, {side * 59 / 100, side * 72 / 100}, Rgb(190, 190, 200),
                  cv::FILLED);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4.0;
        const cv::Point c(side / 2, side * 40 / 100);
        cv::line(picture, c + cv::Point(int(side * 0.31 * std::cos(a)), int(side * 0.31 * std::sin(a))),
                 c + cv::Point(int(side * 0.4 * std::cos(a)), int(side * 0.4 * std::sin(a))), Rgb(255, 226, 90), 5,
                 cv::LINE_AA);
    }
    return picture;
}

// A vertical gradient for screens that are mostly lettering.
cv::Mat Backdrop(cv::Size size, cv::Vec3b top, cv::Vec3b bottom) {
    cv::Mat picture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const cv::Vec3b c = Mix(top, bottom, double(y) / size.height);
        picture.row(y).setTo(cv::Scalar(c[0], c[1], c[2]));
    }
    return picture;
}

}  // namespace

}  // namespace kestro

int main(int argc, char** argv) {
    using namespace kestro;
    if (argc != 2) {
        std::cerr << "usage: make_sample_pictures OUT_DIR\n";
        return 2;
    }
    const fs::path out = argv[1];
    int failures = 0;
    auto write = [&](const std::string& name, const cv::Mat& picture) {
        fs::create_directories((out / name).parent_path());
        engine::Texture texture(picture.cols, picture.rows);
        cv::Mat rgba(picture.rows, picture.cols, CV_8UC4, texture.pixels().data());
        cv::cvtColor(picture, rgba, picture.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
        std::string error;
        if (!backends::graphics::SaveImageFile(out / name, texture, &error)) {
            std::cerr << name << ": " << error << "\n";
            ++failures;
        }
    };
    write("dome.png", Stadium({2048, 1024}));
    write("room.png", Room({540, 960}));
    write("door.png", Door({256, 512}));
    for (int i = 1; i <= 5; ++i) write("page" + std::to_string(i) + ".png", Page(i));
    cv::Mat stand(384, 512, CV_8UC3);
    Stand(stand, {0, 0, 512, 384});
    write("stand.png", stand);
    cv::Mat trophy = Backdrop({512, 384}, Bgr(70, 50, 90), Bgr(30, 20, 40));
    Trophy(trophy, {256, 190}, 150);
    write("trophy.png", trophy);
    cv::Mat player = Backdrop({512, 512}, Bgr(150, 196, 236), Bgr(60, 150, 60));
    Shirt(player, {256, 250}, 260, Rgb(200, 30, 40), Rgb(250, 250, 250));
    write("player.png", player);
    write("capture.png", CaptureButton(160));
    write("generate.png", PortalRing(540));
    write("ghost.png", Ghost({270, 480}));
    write("hint.png", Bulb(256));
    write("headline.png", Backdrop({540, 120}, Bgr(200, 30, 40), Bgr(120, 14, 24)));
    write("sponsor.png", Backdrop({240, 80}, Bgr(250, 250, 250), Bgr(220, 224, 230)));
    write("splash.png", Backdrop({270, 480}, Bgr(200, 30, 40), Bgr(40, 10, 20)));
    write("instructions.png", Backdrop({270, 480}, Bgr(30, 70, 170), Bgr(10, 20, 60)));
    std::cout << "pictures in " << out.string() << "\n";
    return failures ? 1 : 0;
}
