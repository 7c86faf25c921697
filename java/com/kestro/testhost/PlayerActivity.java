package com.kestro.testhost;

/** Stands in for the engine's player activity, which publishes the running activity. */
public class PlayerActivity extends Activity {
    public static Activity currentActivity = new PlayerActivity();

    @Override
    public String toString() {
        return "PlayerActivity";
    }
}
