#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestro::test {

// The four reports with the arguments the tests make them with, and the log lines each writes
// when it reaches the host. A report kept inside the module writes only the first line.
enum class Report { PageStart, PageEnd, TrackCustom, TrackCustomWithResource };

struct ReportCase {
    const char* name;
    Report report;
    std::vector<std::string> logWhenReached;
};

inline void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

inline const std::vector<ReportCase>& ReportCases() {
    static const std::vector<ReportCase> cases{
        {"PageStart", Report::PageStart, {"[NativeAnalytics] Calling qvAnalyticsStartPageView"}},
        {"PageEnd",
         Report::PageEnd,
         {"[NativeAnalytics] Calling qvAnalyticaEndPageView: abc", "[NativeAnalytics] Getting Intent",
          "[NativeAnalytics] Staring Service"}},
        {"TrackCustom",
         Report::TrackCustom,
         {"[NativeAnalytics] Calling qvAnalyticsTrackCustom", "[NativeAnalytics] Getting Intent",
          "[NativeAnalytics] Staring Service"}},
        {"TrackCustomWithResource",
         Report::TrackCustomWithResource,
         {"[NativeAnalytics] Calling qvAnalyticsTrackCustomWithResource: V, , AR_PORTAL_VIDEO, "
          "https://cdn.example/clip.mp4",
          "[NativeAnalytics] Getting Intent", "[NativeAnalytics] Staring Service",
          "[NativeAnalytics] Staring Service"}},
    };
    return cases;
}

// Makes the report on either analytics variant; false when it failed.
template <class Analytics>
bool Make(Analytics& analytics, Report report) {
    switch (report) {
        case Report::PageStart: return analytics.PageStart("PORTAL", "LANDING").empty();
        case Report::PageEnd: return analytics.PageEnd("abc");
        case Report::TrackCustom: return analytics.TrackCustom("BUTTON_CLICK", "SHARE");
        case Report::TrackCustomWithResource:
            return analytics.TrackCustomWithResource("V", "", "AR_PORTAL_VIDEO", "https://cdn.example/clip.mp4");
    }
    return false;
}

}  // namespace kestro::test
