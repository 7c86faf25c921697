package com.kestro.testhost;

/** Stands in for an Android intent: an action and its extras, shown by toString. */
public class Intent {
    private final String description;

    public Intent(String action, String... extras) {
        StringBuilder text = new StringBuilder("Intent(").append(action);
        for (String extra : extras) text.append(", ").append(extra);
        description = text.append(')').toString();
    }

    @Override
    public String toString() {
        return description;
    }
}
