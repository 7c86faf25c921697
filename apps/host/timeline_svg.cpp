#include "host/timeline_svg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace host {
namespace {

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

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

std::string RenderTimelineSvg(const EventLog& log, double duration) {
    duration = std::max(duration, 1.0);
    // Screen lanes in order of first appearance, with (time, alpha) steps.
    std::vector<std::string> lanes;
    std::map<std::string, std::vector<std::pair<double, double>>> steps;
    for (const auto& e : log.entries()) {
        if (e["type"] != "screen") continue;
        const std::string name = e["name"].get<std::string>();
        if (!steps.count(name)) lanes.push_back(name);
        steps[name].push_back({e["t"].get<double>(), e["alpha"].get<double>()});
    }
    const char* markTypes[] = {"request", "touch", "press", "host", "open_url", "gallery", "share", "scene", "quit"};
    const char* markColours[] = {"#1f77b4", "#d62728", "#9467bd", "#2ca02c", "#ff7f0e", "#8c564b", "#e377c2", "#7f7f7f", "#000000"};

    const double left = 220, right = 40, laneHeight = 22, top = 40;
    const double width = 1200;
    const double plot = width - left - right;
    const double marksTop = top + lanes.size() * laneHeight + 20;
    const double height = marksTop + std::size(markTypes) * laneHeight + 50;
    auto x = [&](double t) { return left + plot * std::clamp(t / duration, 0.0, 1.0); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">Kestro run timeline</text>\n";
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
            if (st[k].second <= 0.0) continue;
            svg += "<rect x=\"" + Num(x(start)) + "\" y=\"" + Num(y + 3) + "\" width=\"" +
                   Num(std::max(1.0, x(end) - x(start))) + "\" height=\"" + Num(laneHeight - 6) +
                   "\" fill=\"#4a90d9\" fill-opacity=\"" + Num(std::clamp(st[k].second, 0.15, 1.0)) + "\"/>\n";
        }
    }
    for (std::size_t m = 0; m < std::size(markTypes); ++m) {
        const double y = marksTop + m * laneHeight;
        svg += "<text x=\"10\" y=\"" + Num(y + 15) + "\">" + markTypes[m] + "</text>\n";
        for (const auto& e : log.OfType(markTypes[m])) {
            std::string title = e.dump();
            svg += "<rect x=\"" + Num(x(e["t"].get<double>()) - 1.5) + "\" y=\"" + Num(y + 3) + "\" width=\"3\" height=\"" +
                   Num(laneHeight - 6) + "\" fill=\"" + markColours[m] + "\"><title>" + Escape(title) +
                   "</title></rect>\n";
        }
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace host
