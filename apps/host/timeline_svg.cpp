/*
 * Turns the event log of a run into one SVG string. A first pass over the log collects the phases
 * and, for each screen, its steps of fade alpha; the number of lanes then fixes the height of the
 * picture. After that the shapes are appended in painting order: phase bands, second lines, screen
 * bars, event marks. SVG paints later elements over earlier ones, so the order of the appends is
 * the layering. Times become horizontal positions through one lambda, x, which every shape uses.
 */
#include "host/timeline_svg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace kestro::host {
namespace {

// The result fits element text and attributes in double quotes. An apostrophe passes through
// unchanged, so it must not be put into a single-quoted attribute.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// One decimal is a tenth of a pixel for positions. Opacities go through here too, so they move in
// tenths: an alpha of 0.37 is written 0.4.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// What a mark's tooltip says: a request's method and path with its answer, else the event.
std::string Title(const nlohmann::json& e, const nlohmann::json* response) {
    // Other events show their whole JSON. The text is returned raw, and the caller escapes it
    // before it goes into the SVG.
    if (e["type"] != "request") return e.dump();
    std::string title = e["method"].get<std::string>() + " " + e["path"].get<std::string>();
    if (!response) return title + ": no answer";
    return title + " -> " + std::to_string((*response)["status"].get<int>()) + " (" +
           std::to_string((*response)["bytes"].get<long>()) + " bytes)";
}

}  // namespace

std::string RenderTimelineSvg(const EventLog& log, double duration) {
    // Keeps the division in x away from zero: a run of length 0 gets an axis of one second.
    duration = std::max(duration, 1.0);
    // Screen lanes in order of first appearance, with (time, alpha) steps. A step starts when
    // its fade began, so a screen is drawn from the moment it is visible.
    std::vector<std::string> lanes;
    // The map sorts by name, so it cannot give the order of first appearance; lanes keeps that and
    // the map holds only the steps.
    std::map<std::string, std::vector<std::pair<double, double>>> steps;
    std::vector<std::pair<double, std::string>> phases;
    for (const auto& e : log.entries()) {
        if (e["type"] == "phase") phases.emplace_back(e["t"].get<double>(), e["name"].get<std::string>());
        if (e["type"] != "screen") continue;
        const std::string name = e["name"].get<std::string>();
        // Must be tested before the push below, because steps[name] creates the entry and the
        // screen would then count as already seen.
        if (!steps.count(name)) lanes.push_back(name);
        const double alpha = e["alpha"].get<double>();
        // A fade in is drawn from its start; a fade out keeps the screen drawn until it ends.
        const double at = alpha > 0.0 ? e.value("since", e["t"].get<double>()) : e["t"].get<double>();
        // For example, alpha 1 logged at 5.0 with since 4.5 makes a step at 4.5, while alpha 0
        // logged at 9.0 with since 8.5 makes one at 9.0.
        steps[name].push_back({at, alpha});
    }
    // The position here is the row, and markColours is read with the same index, so both arrays
    // must stay equally long. "request" must stay first: the drawing loop knows it by m == 0.
    const char* markTypes[] = {"request", "touch", "press", "host", "open_url", "gallery", "share", "scene", "quit"};
    const char* markColours[] = {"#1f77b4", "#d62728", "#9467bd", "#2ca02c", "#ff7f0e",
                                 "#8c564b", "#e377c2", "#7f7f7f", "#000000"};
    const char* bandColours[] = {"#f3f6fb", "#fbf7ef"};

    const double left = 220, right = 40, laneHeight = 22, top = 60;
    const double width = 1200;
    const double plot = width - left - right;
    // With two lanes the marks begin at 60 + 44 + 20 = 124, and nine mark rows make the height 124
    // + 198 + 50 = 372.
    const double marksTop = top + lanes.size() * laneHeight + 20;
    const double height = marksTop + std::size(markTypes) * laneHeight + 50;
    // The plot is 1200 - 220 - 40 = 940 wide, so second 30 of 60 lands at 220 + 470 = 690. The
    // clamp holds times outside the run at the edges, 220 and 1160.
    auto x = [&](double t) { return left + plot * std::clamp(t / duration, 0.0, 1.0); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">Kestro run timeline</text>\n";
    // The phases of the session as bands behind everything, each labelled at its start.
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const double start = phases[i].first;
        // A phase lasts until the next one begins, and the last until the end of the run. The
        // width is held at 0 or more below, since SVG allows no negative width.
        const double end = i + 1 < phases.size() ? phases[i + 1].first : duration;
        svg += "<g class=\"phase\"><rect x=\"" + Num(x(start)) + "\" y=\"" + Num(top - 22) + "\" width=\"" +
               Num(std::max(0.0, x(end) - x(start))) + "\" height=\"" + Num(height - 30 - (top - 22)) + "\" fill=\"" +
               bandColours[i % 2] + "\"><title>" + Escape(phases[i].second) + "</title></rect>";
        svg += "<text x=\"" + Num(x(start) + 2) + "\" y=\"" + Num(top - 10) + "\" font-size=\"9\" fill=\"#555\">" +
               Escape(phases[i].second) + "</text></g>\n";
    }
    // Keeps the number of lines bounded on long runs: 60 s gives a line every 3 s, and anything
    // under 40 s gives one every second.
    for (int s = 0; s <= static_cast<int>(duration); s += std::max(1, static_cast<int>(duration / 20))) {
        svg += "<line x1=\"" + Num(x(s)) + "\" y1=\"" + Num(top - 5) + "\" x2=\"" + Num(x(s)) + "\" y2=\"" +
               Num(height - 30) + "\" stroke=\"#eee\"/>\n";
        svg += "<text x=\"" + Num(x(s)) + "\" y=\"" + Num(height - 15) + "\" text-anchor=\"middle\">" +
               std::to_string(s) + "s</text>\n";
    }
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const double y = top + i * laneHeight;
        svg += "<text x=\"10\" y=\"" + Num(y + 15) + "\">" + Escape(lanes[i]) + "</text>\n";
        const auto& st = steps[lanes[i]];
        for (std::size_t k = 0; k < st.size(); ++k) {
            const double start = st[k].first;
            const double end = k + 1 < st.size() ? st[k + 1].first : duration;
            // A step with alpha 0 draws nothing itself, but it has already served as the end of
            // the step before it.
            if (st[k].second <= 0.0) continue;
            // A bar is at least one pixel wide, so a screen shown for an instant still leaves a
            // trace, and the floor on the opacity does the same for a faint one.
            svg += "<rect class=\"screen\" x=\"" + Num(x(start)) + "\" y=\"" + Num(y + 3) + "\" width=\"" +
                   Num(std::max(1.0, x(end) - x(start))) + "\" height=\"" + Num(laneHeight - 6) +
                   "\" fill=\"#4a90d9\" fill-opacity=\"" + Num(std::clamp(st[k].second, 0.15, 1.0)) + "\"><title>" +
                   Escape(lanes[i]) + "</title></rect>\n";
        }
    }
    // A request is drawn from when it was made to when it was answered (to the end if never).
    std::map<std::string, std::vector<const nlohmann::json*>> responses;
    // Holds pointers, not copies, so the entries must stay where they are until the marks are
    // drawn.
    for (const auto& e : log.entries())
        if (e["type"] == "response") responses[e["path"].get<std::string>()].push_back(&e);
    for (std::size_t m = 0; m < std::size(markTypes); ++m) {
        const double y = marksTop + m * laneHeight;
        svg += "<text x=\"10\" y=\"" + Num(y + 15) + "\">" + markTypes[m] + "</text>\n";
        for (const auto& e : log.entries()) {
            if (e["type"] != markTypes[m]) continue;
            const double t = e["t"].get<double>();
            double end = t;
            const nlohmann::json* response = nullptr;
            if (m == 0) {
                // Answers are paired with requests by path alone, in log order, and each is used
                // once. Two requests for one path answered at 3 s and 5 s take the 3 s answer
                // first, then the 5 s one.
                auto& answers = responses[e["path"].get<std::string>()];
                if (!answers.empty()) {
                    response = answers.front();
                    answers.erase(answers.begin());
                }
                end = response ? (*response)["t"].get<double>() : duration;
            }
            // An instant event is 3 pixels wide and centred on its time. A request running from
            // pixel 100 to 140 starts at 98.5 and is 43 wide.
            svg += "<rect class=\"" + std::string(markTypes[m]) + "\" x=\"" + Num(x(t) - 1.5) + "\" y=\"" + Num(y + 3) +
                   "\" width=\"" + Num(std::max(3.0, x(end) - x(t) + 3.0)) + "\" height=\"" + Num(laneHeight - 6) +
                   "\" fill=\"" + markColours[m] + "\" fill-opacity=\"0.8\"><title>" + Escape(Title(e, response)) +
                   "</title></rect>\n";
        }
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace kestro::host
