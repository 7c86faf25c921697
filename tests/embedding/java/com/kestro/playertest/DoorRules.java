package com.kestro.playertest;

import com.kestro.player.KestroPlayer;
import java.io.File;
import java.util.HashMap;
import java.util.Map;

/**
 * The door's rules without a server: each misuse throws IllegalStateException and each bad
 * argument IllegalArgumentException, with a message naming the argument and the rule; then the
 * launch-key texts of the conversion table are written for the C++ side to read back.
 *
 * Arguments: DATA_DIR PACKAGED_DIR
 */
public final class DoorRules {
    interface Call {
        void run();
    }

    private static int failures;

    private static void expect(Class<? extends RuntimeException> type, String inMessage, String what, Call call) {
        try {
            call.run();
            System.out.println("FAIL: " + what + ": nothing was thrown");
            failures++;
        } catch (RuntimeException e) {
            boolean right = type.isInstance(e) && e.getMessage() != null && e.getMessage().contains(inMessage);
            System.out.println((right ? "ok: " : "FAIL: ") + what + ": " + e.getClass().getSimpleName() + ": " + e.getMessage());
            if (!right) failures++;
        }
    }

    private static class Silent implements KestroPlayer.Listener {
        @Override public void onQuit() {}
        @Override public void onOpenUrl(String url) {}
        @Override public void onSavedToGallery(String path) {}
        @Override public void onShare(String path, String mimeType) {}
        @Override public void onCameraPermissionNeeded() {}
        @Override public void onLog(int priority, String text) {}
    }

    private static Map<String, String> settings(String name, String value) {
        Map<String, String> settings = new HashMap<>();
        settings.put(name, value);
        return settings;
    }

    /**
     * A refused camera hands control back before any frame of the module runs; the host closes
     * the player from inside that callback, as a host taking control back would.
     */
    private static void refusedCamera(File data, File packaged) {
        final boolean[] quit = {false};
        final KestroPlayer[] closing = {null};
        KestroPlayer player = new KestroPlayer(data, packaged);
        closing[0] = player;
        player.setListener(Runnable::run, new Silent() {
            @Override public void onQuit() {
                quit[0] = true;
                closing[0].close();
            }
        });
        player.setLaunchKey("scene_id", 1);
        player.start(new HashMap<>(), 720, 1280);
        player.setCameraPermission(false);
        System.out.println((quit[0] ? "ok: " : "FAIL: ") + "a refused camera hands control back");
        if (!quit[0]) failures++;
        expect(IllegalStateException.class, "closed", "a call after a close from inside the quit callback",
               () -> player.frame(0.1));
    }

    public static void main(String[] args) {
        final Class<IllegalStateException> state = IllegalStateException.class;
        final Class<IllegalArgumentException> argument = IllegalArgumentException.class;
        KestroPlayer player = new KestroPlayer(new File(args[0]), new File(args[1]));
        Map<String, String> none = new HashMap<>();

        expect(state, "setListener before start", "a start without a listener", () -> player.start(none, 1080, 1920));
        expect(argument, "executor", "a null executor", () -> player.setListener(null, new Silent()));
        expect(argument, "listener", "a null listener", () -> player.setListener(Runnable::run, null));
        player.setListener(Runnable::run, new Silent());
        expect(state, "call start first", "a frame before the start", () -> player.frame(0.1));
        expect(argument, "name", "a null launch-key name", () -> player.setLaunchKey(null, "x"));
        expect(argument, "name", "an empty launch-key name", () -> player.setLaunchKey("", 1));
        expect(argument, "value of \"username\"", "a null launch-key value", () -> player.setLaunchKey("username", null));
        expect(argument, "width and height must be positive", "a start at 0x0", () -> player.start(none, 0, 0));
        expect(argument, "unknown setting \"ca_bundel\"", "a misspelt setting",
               () -> player.start(settings("ca_bundel", "/etc/ssl/certs/ca-certificates.crt"), 1080, 1920));
        expect(argument, "unknown setting \"ca_bundle\uD83D\uDE00\"", "a setting name outside the basic plane, told back whole",
               () -> player.start(settings("ca_bundle\uD83D\uDE00", "x"), 1080, 1920));
        expect(argument, "setting \"ca_bundle\" must name a PEM file that exists", "a CA bundle that does not exist",
               () -> player.start(settings("ca_bundle", args[0] + "/no-such-ca.pem"), 1080, 1920));
        expect(argument, "setting \"max_image_bytes\" must be a whole number", "a limit that is not a number",
               () -> player.start(settings("max_image_bytes", "12MB"), 1080, 1920));
        expect(argument, "setting \"allow_plain_http\" must be", "a yes-or-no setting that is neither",
               () -> player.start(settings("allow_plain_http", "yes"), 1080, 1920));
        expect(argument, "setting \"asset_bundle_url\" must not be null", "a null setting value",
               () -> player.start(settings("asset_bundle_url", null), 1080, 1920));
        expect(state, "call surfaceCreated first", "a surface change before its creation", () -> player.surfaceChanged(10, 10));
        expect(argument, "surface must not be null", "a null surface", () -> player.surfaceCreated(null));

        // The conversion table: each text stored as written, for the C++ side to compare.
        player.setLaunchKey("text_astral", "a\uD83D\uDE00b");
        player.setLaunchKey("text_lone_high", "a\uD800b");
        player.setLaunchKey("text_lone_low", "\uDC00z");
        player.setLaunchKey("text_nul", "a\u0000b");
        player.setLaunchKey("text_empty", "");
        player.setLaunchKey("text_bmp", "\u00e9\u4e2d");
        player.setLaunchKey("name_\uD83C\uDFC6", 7);

        player.start(none, 720, 1280);
        expect(state, "already been started", "a second start", () -> player.start(none, 720, 1280));
        expect(argument, "seconds must be a finite number", "a frame of NaN seconds", () -> player.frame(Double.NaN));
        expect(argument, "seconds must be a finite number", "a frame of -1 seconds", () -> player.frame(-1));
        expect(argument, "seconds must be a finite number", "a frame of infinite seconds",
               () -> player.frame(Double.POSITIVE_INFINITY));
        expect(argument, "action 4 is not a touch action", "a touch action MotionEvent does not have",
               () -> player.touch(4, 0, 1, 1));
        player.touch(KestroPlayer.TOUCH_POINTER_DOWN, 1, 5, 5);
        player.touch(KestroPlayer.TOUCH_CANCEL, 1, 5, 5);
        expect(state, "the camera permission", "a frame answer twice", () -> {
            player.setCameraPermission(true);
            player.setCameraPermission(true);
        });
        player.close();
        expect(state, "closed", "a call after close", () -> player.scene());
        refusedCamera(new File(args[0], "refused"), new File(args[1]));
        System.out.println(failures == 0 ? "PASS" : "FAIL: " + failures + " rules broken");
        System.exit(failures == 0 ? 0 : 1);
    }
}
