package com.kestro.testhost;

import java.util.ArrayList;
import java.util.List;

/** The calls the stand-in host classes received, in order, one line each. */
public final class HostLog {
    private static final List<String> calls = new ArrayList<>();

    private HostLog() {}

    static synchronized void record(String line) {
        calls.add(line);
    }

    public static synchronized String log() {
        return String.join("\n", calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }
}
