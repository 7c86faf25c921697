package com.kestro.testhost;

/** Stands in for an Android activity. */
public class Activity {
    public void startService(Intent intent) {
        HostLog.record(this + ".startService(" + intent + ")");
    }

    @Override
    public String toString() {
        return "Activity";
    }
}
