package com.kestro.playertest;

import com.kestro.player.DesktopSimulation;
import com.kestro.player.KestroPlayer;
import java.io.File;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The surface lifecycle as a SurfaceHolder.Callback drives it: the portal started, the surface
 * created, frames drawn, the surface destroyed and created again around a pause, at the size
 * given; a drawn frame saved after each stretch. Prints the module's log lines.
 *
 * Arguments: SERVER_URL CA_FILE DATA_DIR PACKAGED_DIR CAMERA_PICTURE OUT_DIR WIDTH HEIGHT
 */
public final class SurfaceTour {
    private static final double FRAME = 1.0 / 30;

    static void check(boolean condition, String what) {
        System.out.println((condition ? "ok: " : "FAIL: ") + what);
        if (!condition) System.exit(1);
    }

    static void frames(KestroPlayer player, double seconds) {
        for (double t = 0; t < seconds; t += FRAME)
            if (!player.frame(FRAME)) check(false, "a frame runs");
    }

    public static void main(String[] args) {
        List<String> log = new ArrayList<>();
        int width = Integer.parseInt(args[6]);
        int height = Integer.parseInt(args[7]);
        KestroPlayer player = new KestroPlayer(new File(args[2]), new File(args[3]));
        player.setListener(Runnable::run, new KestroPlayer.Listener() {
            @Override public void onQuit() {}
            @Override public void onOpenUrl(String url) {}
            @Override public void onSavedToGallery(String path) {}
            @Override public void onShare(String path, String mimeType) {}
            @Override public void onCameraPermissionNeeded() {}
            @Override public void onLog(int priority, String text) {
                log.add(priority + " " + text);
                System.out.println("log: " + priority + " " + text);
            }
        });
        player.setLaunchKey("scene_id", 1);
        player.setLaunchKey("kestro_config", args[0] + "/portal/config.json");
        player.setLaunchKey("feature_locale", "en-EN");
        Map<String, String> settings = new HashMap<>();
        settings.put("ca_bundle", args[1]);
        Object surface = new Object();
        player.surfaceCreated(surface);
        player.start(settings, width, height);
        player.setCameraPermission(true);
        DesktopSimulation simulation = new DesktopSimulation(player);
        simulation.cameraPicture(args[4]);
        frames(player, 4.0);
        System.out.println("first frame saved: " + simulation.saveDrawnFrame(args[5] + "/first.png"));
        player.surfaceDestroyed();
        player.pause();
        check(!player.frame(FRAME), "no frame runs while paused");
        int scene = player.scene();
        player.resume();
        player.surfaceCreated(surface);
        player.surfaceChanged(width, height);
        frames(player, 2.0);
        check(player.scene() == scene, "the scene is kept across the surface's loss and a pause");
        System.out.println("second frame saved: " + simulation.saveDrawnFrame(args[5] + "/second.png"));
        player.close();
        System.out.println("PASS");
    }
}
