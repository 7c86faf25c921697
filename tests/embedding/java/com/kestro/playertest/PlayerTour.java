package com.kestro.playertest;

import com.kestro.player.DesktopSimulation;
import com.kestro.player.KestroPlayer;
import com.kestro.testhost.HostLog;
import java.io.File;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Executor;
import java.util.concurrent.atomic.AtomicReference;

/**
 * A host app driving the module through its Java front door, as a phone's would: launch keys,
 * start, frames at 30 per second, touches and Back, and the callbacks checked. Prints one line
 * per callback and exits non-zero on the first broken expectation.
 *
 * Arguments: portal|hunt SERVER_URL CA_FILE DATA_DIR PACKAGED_DIR CAMERA_PICTURE
 * The portal's callbacks run straight on the render thread; the hunt's are posted to a queue
 * the host drains after each frame, as a Handler would.
 */
public final class PlayerTour {
    private static final double FRAME = 1.0 / 30;

    /** Every callback in order, as the host saw it. */
    static final class Recorder implements KestroPlayer.Listener {
        final List<String> calls = new ArrayList<>();
        final List<String> log = new ArrayList<>();
        final Thread thread = Thread.currentThread();
        boolean quit;
        boolean cameraAsked;

        private void record(String call) {
            if (Thread.currentThread() != thread) fail("callback " + call + " on another thread");
            calls.add(call);
            System.out.println("callback: " + call);
        }

        @Override public void onQuit() { quit = true; record("quit"); }
        @Override public void onOpenUrl(String url) { record("openUrl " + url); }
        @Override public void onSavedToGallery(String path) { record("gallery " + path); }
        @Override public void onShare(String path, String mimeType) { record("share " + path + " " + mimeType); }
        @Override public void onCameraPermissionNeeded() { cameraAsked = true; record("camera permission"); }
        @Override public void onLog(int priority, String text) {
            if (Thread.currentThread() != thread) fail("log line on another thread");
            log.add(priority + " " + text);
        }
    }

    /** Runnables posted by the module, run when the host drains them. */
    static final class QueueExecutor implements Executor {
        final ArrayDeque<Runnable> posted = new ArrayDeque<>();

        @Override public void execute(Runnable r) { posted.add(r); }

        void drain() {
            while (!posted.isEmpty()) posted.poll().run();
        }
    }

    private final KestroPlayer player;
    private final DesktopSimulation simulation;
    private final Recorder recorder;
    private final QueueExecutor queue;
    private double time;

    private PlayerTour(KestroPlayer player, Recorder recorder, QueueExecutor queue) {
        this.player = player;
        this.simulation = new DesktopSimulation(player);
        this.recorder = recorder;
        this.queue = queue;
    }

    static void fail(String why) {
        System.out.println("FAIL: " + why);
        System.exit(1);
    }

    static void check(boolean condition, String what) {
        if (!condition) fail(what);
        System.out.println("ok: " + what);
    }

    private final long started = System.nanoTime();

    /** Runs frames until the tour's clock reaches the time given, paced by the wall clock as a display would. */
    private void until(double seconds) throws InterruptedException {
        while (time + 1e-9 < seconds) {
            boolean ran = player.frame(FRAME);
            if (queue != null) queue.drain();
            if (!ran) return;
            time += FRAME;
            long ahead = started + (long) (time * 1e9) - System.nanoTime();
            if (ahead > 0) Thread.sleep(ahead / 1_000_000, (int) (ahead % 1_000_000));
        }
    }

    private void press(String control) {
        String outcome = simulation.press(control);
        check(outcome.equals("done"), "press " + control + " at " + String.format("%.1f", time) + ": " + outcome);
    }

    /**
     * Presses the control once the screen above it has gone: the loading screen stays up until
     * every picture is in, which a busy machine makes later than any fixed time.
     */
    private void pressWhenUncovered(String control, double latest) throws InterruptedException {
        String outcome = simulation.press(control);
        while (outcome.startsWith("covered by") && time < latest) {
            until(time + FRAME);
            outcome = simulation.press(control);
        }
        check(outcome.equals("done"), "press " + control + " at " + String.format("%.1f", time) + ": " + outcome);
    }

    private void tap(float x, float y) throws InterruptedException {
        player.touch(KestroPlayer.TOUCH_DOWN, 7, x, y);
        until(time + 0.2);
        player.touch(KestroPlayer.TOUCH_UP, 7, x, y);
        until(time + FRAME);
    }

    private static float[] v(float x, float y, float z) {
        return new float[] {x, y, z};
    }

    private void portal() throws InterruptedException {
        until(3.0);
        simulation.placeCamera(v(0, 1, 0), v(0, 0, 0));
        until(9.0);
        pressWhenUncovered("NextButton", 120.0);
        // The rest of the tour keeps its spacing from the moment Next went through.
        final double late = time - 9.0;
        until(late + 10.0);
        simulation.planesFound(2);
        until(late + 12.0);
        press("OpenPortalButton");
        for (float z : new float[] {1.0f, 1.8f, 2.2f, 3.0f}) {
            until(time + 0.5);
            simulation.placeCamera(v(0, 1, z), v(0, 0, 0));
        }
        until(late + 19.5);
        tap(540, 960);
        until(late + 22.0);
        simulation.placeCamera(v(0, 1, 3), v(0, 270, 0));
        until(late + 22.5);
        tap(540, 960);
        until(late + 26.0);
        simulation.placeCamera(v(0, 1, 3), v(0, 0, 0));
        until(late + 27.0);
        press("CaptureButton");
        until(late + 28.5);
        press("SaveButton");
        until(late + 31.0);
        press("CaptureButton");
        until(late + 32.5);
        press("ShareButton");
        until(late + 35.0);
        press("BackButton");
        until(late + 37.0);

        String gallery = find("gallery ");
        check(gallery != null && new File(gallery).isFile(), "the snapshot was saved to the gallery: " + gallery);
        String share = find("share ");
        check(share != null && share.endsWith(" image/*") && new File(share.split(" ")[0]).isFile(),
              "the share sheet got a picture file: " + share);
        String log = HostLog.log();
        System.out.println("host calls:\n" + log);
        check(log.contains("getIntentForEndPageView"), "the end of the page view reached the host's analytics");
        check(log.contains("getIntentForTrackCustomWithResource"), "the hotspot video reached the host's analytics");
        check(log.contains("AnalyticsService.startIntent"), "analytics intents were started");
        check(recorder.quit, "Back handed control back to the host");
        check(log.contains("quitKestroActivity"), "the host's dispatcher was told to quit");
        check(!player.frame(FRAME), "no frame runs after the module quit");
    }

    private void hunt() throws InterruptedException {
        until(6.0);
        check(player.scene() == 2, "the hunt scene is running");
        player.pause();
        check(!player.frame(FRAME), "no frame runs while paused");
        player.resume();
        player.surfaceCreated(new Object());
        player.surfaceChanged(1080, 2400);
        check(player.frame(FRAME), "frames run again after resume and a surface change");
        player.back();
        // Frames stop once the module has quit; the host has not run its executor meanwhile.
        for (int i = 0; i < 240 && player.frame(FRAME); i++) {}
        check(!player.frame(FRAME) && !recorder.quit, "the quit waits in the host's executor until the host runs it");
        queue.drain();
        check(recorder.quit, "Back in the hunt handed control back to the host");
    }

    private String find(String prefix) {
        for (String call : recorder.calls)
            if (call.startsWith(prefix)) return call.substring(prefix.length());
        return null;
    }

    /** A call from another thread is refused with an error, never a race. */
    private void otherThreadIsRefused() throws InterruptedException {
        AtomicReference<String> refusal = new AtomicReference<>();
        Thread other = new Thread(() -> {
            try {
                player.frame(FRAME);
            } catch (IllegalStateException e) {
                refusal.set(e.getMessage());
            }
        });
        other.start();
        other.join();
        check(refusal.get() != null && refusal.get().contains("render thread"),
              "a frame from another thread is refused: " + refusal.get());
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 6) fail("usage: portal|hunt SERVER_URL CA_FILE DATA_DIR PACKAGED_DIR CAMERA_PICTURE");
        final boolean portal = args[0].equals("portal");
        Recorder recorder = new Recorder();
        QueueExecutor queue = portal ? null : new QueueExecutor();
        KestroPlayer player = new KestroPlayer(new File(args[3]), new File(args[4]));
        player.setListener(portal ? Runnable::run : queue, recorder);
        player.setLaunchKey("scene_id", portal ? 1 : 2);
        player.setLaunchKey("kestro_config", args[1] + (portal ? "/portal/config.json" : "/program/config.json"));
        player.setLaunchKey("feature_locale", "en-EN");
        player.setLaunchKey("analyticsDebug", "false");

        Map<String, String> settings = new HashMap<>();
        settings.put("ca_bundle", args[2]);
        settings.put("analytics_class", "com.kestro.testhost.AnalyticsService");
        settings.put("dispatcher_class", "com.kestro.testhost.Dispatcher");
        settings.put("player_class", "com.kestro.testhost.PlayerActivity");
        settings.put("program_analytics_class", "com.kestro.testhost.AnalyticsService");
        settings.put("program_dispatcher_class", "com.kestro.testhost.Dispatcher");
        player.start(settings, 1080, 1920);
        if (queue != null) queue.drain();
        check(recorder.cameraAsked, "the start asks the host for the camera");
        check(player.frame(FRAME) && player.scene() == -1, "no scene runs before the camera is granted");
        player.setCameraPermission(true);
        check(player.scene() == 0, "the first scene starts once the camera is granted");
        new DesktopSimulation(player).cameraPicture(args[5]);

        try {
            player.start(settings, 1080, 1920);
            fail("a second start was accepted");
        } catch (IllegalStateException e) {
            check(e.getMessage().contains("already been started"), "a second start is refused: " + e.getMessage());
        }

        PlayerTour tour = new PlayerTour(player, recorder, queue);
        tour.otherThreadIsRefused();
        if (portal) tour.portal();
        else tour.hunt();
        player.close();
        try {
            player.frame(FRAME);
            fail("a frame after close was accepted");
        } catch (IllegalStateException e) {
            check(true, "a call after close is refused: " + e.getMessage());
        }
        System.out.println("PASS");
    }
}
