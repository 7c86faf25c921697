package com.kestro.testhost;

/** Calls that exercise the bridge itself: text round trips, null results, overloads. */
public final class Probe {
    private Probe() {}

    public static String echo(String text) {
        return text;
    }

    public static int length(String text) {
        return text.length();
    }

    public static Object nothing() {
        return null;
    }

    public static String kind(Object value) {
        return "object";
    }

    public static String kind(String value) {
        return "text";
    }
}
