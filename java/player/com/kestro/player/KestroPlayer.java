package com.kestro.player;

import java.io.File;
import java.util.Map;

/**
 * The module as a host app embeds it. Create it on the host's render thread and make every call
 * from that thread; listener callbacks arrive on it during {@link #frame}. A call from another
 * thread, or after {@link #close}, throws {@link KestroException}.
 *
 * <pre>
 * KestroPlayer player = new KestroPlayer(dataDir, packagedDir, listener);
 * player.setLaunchKey("scene_id", 1);
 * player.setLaunchKey("kestro_config", "https://example.org/portal/config.json");
 * player.start(settings, 1080, 1920);
 * while (player.frame(1.0 / 30)) { ...forward touches and Back... }
 * player.close();
 * </pre>
 */
public final class KestroPlayer implements AutoCloseable {
    /** What the module asks of the host app. */
    public interface Listener {
        /** The user left the module: the host takes control back. */
        void onQuit();

        /** Open a web page in the browser. */
        void onOpenUrl(String url);

        /** A snapshot was saved to the gallery as this file. */
        void onSavedToGallery(String path);

        /** Show the share sheet for this file. */
        void onShare(String path, String mimeType);
    }

    public static final int TOUCH_DOWN = 0;
    public static final int TOUCH_MOVE = 1;
    public static final int TOUCH_UP = 2;

    static {
        String library = System.getProperty("kestro.library");
        if (library != null) System.load(library);
        else System.loadLibrary("kestro");
    }

    private long handle;
    private final DesktopSimulation simulation;

    /** Opens the module's data directory (its key-value store lives there). */
    public KestroPlayer(File dataDirectory, File packagedDirectory, Listener listener) {
        if (listener == null) throw new KestroException("KestroPlayer: a listener is required");
        handle = nativeOpen(dataDirectory.getAbsolutePath(), packagedDirectory.getAbsolutePath(), listener);
        simulation = new DesktopSimulation(this);
    }

    /** Writes a launch key into the module's key-value store (before or after the start). */
    public void setLaunchKey(String name, String value) {
        nativeSetLaunchKeyText(handle(), name, value);
    }

    public void setLaunchKey(String name, int value) {
        nativeSetLaunchKeyNumber(handle(), name, value);
    }

    /** Applies the deployment settings and starts the module at its first scene. */
    public void start(Map<String, String> settings, int width, int height) {
        String[] names = settings.keySet().toArray(new String[0]);
        String[] values = new String[names.length];
        for (int i = 0; i < names.length; i++) values[i] = settings.get(names[i]);
        nativeStart(handle(), names, values, width, height);
    }

    /** Runs one frame; false when none ran (paused, or the module quit). */
    public boolean frame(double seconds) {
        return nativeFrame(handle(), seconds);
    }

    /** A touch in screen pixels from the top left; the module follows the first pointer down. */
    public void touch(int phase, int pointerId, float x, float y) {
        nativeTouch(handle(), phase, pointerId, x, y);
    }

    public void back() {
        nativeBack(handle());
    }

    public void surfaceChanged(int width, int height) {
        nativeSurfaceChanged(handle(), width, height);
    }

    public void pause() {
        nativePause(handle());
    }

    public void resume() {
        nativeResume(handle());
    }

    /** Build index of the active scene (0 first, 1 portal, 2 hunt); -1 before the start. */
    public int scene() {
        return nativeScene(handle());
    }

    /** The desktop platform's simulated AR service and controls, for desktop hosts and tests. */
    public DesktopSimulation desktopSimulation() {
        return simulation;
    }

    /** Stops the module and releases it; later calls throw. */
    @Override
    public void close() {
        if (handle == 0) return;
        nativeClose(handle);
        handle = 0;
    }

    long handle() {
        if (handle == 0) throw new KestroException("KestroPlayer: the player has been closed");
        return handle;
    }

    private static native long nativeOpen(String dataDirectory, String packagedDirectory, Listener listener);
    private static native void nativeSetLaunchKeyText(long handle, String name, String value);
    private static native void nativeSetLaunchKeyNumber(long handle, String name, int value);
    private static native void nativeStart(long handle, String[] names, String[] values, int width, int height);
    private static native boolean nativeFrame(long handle, double seconds);
    private static native void nativeTouch(long handle, int phase, int pointerId, float x, float y);
    private static native void nativeBack(long handle);
    private static native void nativeSurfaceChanged(long handle, int width, int height);
    private static native void nativePause(long handle);
    private static native void nativeResume(long handle);
    private static native int nativeScene(long handle);
    private static native void nativeClose(long handle);
}
