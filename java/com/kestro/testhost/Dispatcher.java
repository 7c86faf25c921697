package com.kestro.testhost;

/** Stands in for the host's dispatcher activity. */
public class Dispatcher {
    public Dispatcher() {
        HostLog.record("new Dispatcher");
    }

    public void startIntent(Intent intent) {
        HostLog.record("Dispatcher.startIntent(" + intent + ")");
    }

    public void quitKestroActivity() {
        HostLog.record("Dispatcher.quitKestroActivity()");
    }
}
