package com.kestro.testhost;

/** An analytics service whose page-start intent throws and which lacks every other report method. */
public class BrokenAnalyticsService {
    public BrokenAnalyticsService() {
        HostLog.record("new BrokenAnalyticsService");
    }

    public static Intent getIntentForStartPageView(Activity activity, String major, String minor) {
        throw new IllegalStateException("analytics service unavailable");
    }
}
