/*
 * Reduces a run's per-frame times to median, 99th percentile and worst, and says what happened in
 * the worst frame. PrintFrameTiming prints a line each for module, drawing and observer time;
 * Figures supplies the numbers and DescribeFrame the words, which it takes from the slice of the
 * event log that belongs to the frame.
 */
#include "host/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestro::host {
namespace {

double NearestRank(const std::vector<double>& sorted, double share) {
    // The list must be sorted and not empty. With 5 values a share of 0.5 gives ceil(2.5) = 3, the
    // third value at index 2; the clamp keeps the rank between 1 and the size.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::string Text(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    // Strings come out without quotes and other values as JSON text, so a status of 200 reads 200.
    // A missing key has already given an empty string.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// One entry as a few words, or empty for the kinds a frame's account leaves out (log lines).
std::string Describe(const nlohmann::json& entry) {
    const std::string type = Text(entry, "type");
    if (type == "press") return "press " + Text(entry, "control");
    if (type == "touch") return "touch " + Text(entry, "point");
    if (type == "action") return Text(entry, "action");
    if (type == "response") return "response " + Text(entry, "path") + " " + Text(entry, "status");
    if (type == "screen") {
        // A missing or non-numeric alpha counts as hidden.
        const auto alpha = entry.find("alpha");
        const bool shown = alpha != entry.end() && alpha->is_number() && alpha->get<double>() >= 0.5;
        return "screen " + Text(entry, "name") + (shown ? " shown" : " hidden");
    }
    if (type == "scene") return "scene " + Text(entry, "name") + " loaded";
    if (type == "gallery") return "gallery save ended";
    if (type == "share") return "share ended";
    if (type == "video") return "video " + Text(entry, "object") + " " + Text(entry, "state");
    if (type == "marker") return "marker " + Text(entry, "slot") + " " + Text(entry, "state");
    return {};
}

void PrintLine(std::ostream& out, const char* name, const FrameFigures& figures, const std::vector<FrameTime>& frames,
               const EventLog& events) {
    const FrameTime& worst = frames[figures.worstFrame];
    char line[160];
    std::snprintf(line, sizeof line, "  %-8s median %8.3f  p99 %8.3f  worst %8.3f at %.2fs (frame %ld): ", name,
                  figures.median, figures.p99, figures.worst, worst.t, worst.frame);
    // The description is streamed separately because its length could exceed the buffer.
    out << line << DescribeFrame(worst, events) << "\n";
}

}  // namespace

FrameFigures Figures(const std::vector<FrameTime>& frames, double (*figure)(const FrameTime&)) {
    FrameFigures out;
    if (frames.empty()) return out;
    std::vector<double> values;
    values.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        values.push_back(figure(frames[i]));
        // The index is noted before sorting loses it. The strict comparison keeps the earliest of
        // equally slow frames.
        if (values.back() > out.worst) {
            out.worst = values.back();
            out.worstFrame = i;
        }
    }
    std::sort(values.begin(), values.end());
    out.median = NearestRank(values, 0.5);
    out.p99 = NearestRank(values, 0.99);
    return out;
}

std::string DescribeFrame(const FrameTime& frame, const EventLog& events) {
    std::string out;
    const auto& entries = events.entries();
    // endEvent is exclusive, and the size check guards against a range past the log's end.
    for (std::size_t i = frame.firstEvent; i < frame.endEvent && i < entries.size(); ++i) {
        const std::string part = Describe(entries[i]);
        if (part.empty()) continue;
        out += (out.empty() ? "" : "; ") + part;
    }
    return out.empty() ? "nothing scripted or observed" : out;
}

void PrintFrameTiming(std::ostream& out, const std::vector<FrameTime>& frames, const EventLog& events) {
    out << "frame timing over " << frames.size() << " frames (ms, wall clock; module = scripted actions and Tick "
        << "less drawing):\n";
    // PrintLine reads the worst frame by index, so it needs at least one frame.
    if (frames.empty()) return;
    PrintLine(out, "module", Figures(frames, ModuleMs), frames, events);
    PrintLine(out, "drawing", Figures(frames, RenderMs), frames, events);
    PrintLine(out, "observer", Figures(frames, ObserverMs), frames, events);
}

}  // namespace kestro::host
