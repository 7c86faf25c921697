package com.kestro.testhost;

/** Stands in for the host's analytics service: builds one intent per report. */
public class AnalyticsService {
    public AnalyticsService() {
        HostLog.record("new AnalyticsService");
    }

    public static Intent getIntentForStartPageView(Activity activity, String major, String minor) {
        HostLog.record("AnalyticsService.getIntentForStartPageView(" + activity + ", " + major + ", " + minor + ")");
        return new Intent("startPageView", major, minor);
    }

    public static Intent getIntentForEndPageView(Activity activity) {
        HostLog.record("AnalyticsService.getIntentForEndPageView(" + activity + ")");
        return new Intent("endPageView");
    }

    public static Intent getIntentForTrackCustomWithResource(Activity activity, String typeMajor, String typeMinor,
                                                             String resourceMajor, String resourceMinor) {
        HostLog.record("AnalyticsService.getIntentForTrackCustomWithResource(" + activity + ", " + typeMajor + ", "
                + typeMinor + ", " + resourceMajor + ", " + resourceMinor + ")");
        return new Intent("trackCustomWithResource", typeMajor, typeMinor, resourceMajor, resourceMinor);
    }

    public void startIntent(Intent intent) {
        HostLog.record("AnalyticsService.startIntent(" + intent + ")");
    }
}
