package com.kestro.player;

import java.io.File;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.Executor;
import java.util.function.BooleanSupplier;

/**
 * The module as a host app embeds it. Create it on the host's render thread and make every call
 * from that thread; a call from another thread throws {@link IllegalStateException}, as does a
 * call out of order or after {@link #close}. A bad argument throws {@link IllegalArgumentException}.
 * Listener callbacks are posted to the listener's executor after the frame that caused them.
 *
 * <pre>
 * KestroPlayer player = new KestroPlayer(dataDir, packagedDir);
 * player.setListener(mainExecutor, listener);
 * player.setLaunchKey("scene_id", 1);
 * player.setLaunchKey("kestro_config", "https://example.org/portal/config.json");
 * player.start(settings, width, height);
 * // surfaceCreated / surfaceChanged / surfaceDestroyed from the view's SurfaceHolder.Callback
 * // frame(seconds) once per display frame; touch(...) from onTouchEvent; back() from onBackPressed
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

        /** A snapshot was saved as this file, for the host to put into the gallery. */
        void onSavedToGallery(String path);

        /** Show the share sheet for this file. */
        void onShare(String path, String mimeType);

        /**
         * The module needs the camera: ask the user, then answer with
         * {@link KestroPlayer#setCameraPermission}. No frame of the module runs until then.
         */
        void onCameraPermissionNeeded();

        /** One line of the module's log, with a {@code android.util.Log} priority (LOG_INFO...). */
        void onLog(int priority, String text);
    }

    /** Touch actions, numbered as {@code MotionEvent.getActionMasked()} returns them. */
    public static final int TOUCH_DOWN = 0;
    public static final int TOUCH_UP = 1;
    public static final int TOUCH_MOVE = 2;
    public static final int TOUCH_CANCEL = 3;
    public static final int TOUCH_POINTER_DOWN = 5;
    public static final int TOUCH_POINTER_UP = 6;

    /** Log priorities, numbered as {@code android.util.Log}'s. */
    public static final int LOG_INFO = 4;
    public static final int LOG_WARN = 5;
    public static final int LOG_ERROR = 6;

    static {
        String library = System.getProperty("kestro.library");
        if (library != null) System.load(library);
        else System.loadLibrary("kestro");
    }

    private long handle;
    private NativeEvents events;
    private boolean started;
    private Object surface;
    private int width;
    private int height;
    // Native calls under way that may call the listener; a close asked for inside one waits for it.
    private int callingBack;
    private boolean closeAsked;

    /** Opens the module's data directory (its key-value store lives there). */
    public KestroPlayer(File dataDirectory, File packagedDirectory) {
        Objects.requireNonNull(dataDirectory, "dataDirectory must not be null");
        Objects.requireNonNull(packagedDirectory, "packagedDirectory must not be null");
        handle = nativeOpen(dataDirectory.getAbsolutePath(), packagedDirectory.getAbsolutePath());
    }

    /** Where callbacks go and on which executor they run; required before {@link #start}. */
    public void setListener(Executor executor, Listener listener) {
        if (executor == null) throw new IllegalArgumentException("setListener: executor must not be null");
        if (listener == null) throw new IllegalArgumentException("setListener: listener must not be null");
        events = new NativeEvents(executor, listener);
        nativeSetEvents(handle(), events);
    }

    /** Writes a launch key into the module's key-value store (before or after the start). */
    public void setLaunchKey(String name, String value) {
        checkName(name);
        if (value == null) throw new IllegalArgumentException("setLaunchKey: value of \"" + name + "\" must not be null");
        nativeSetLaunchKeyText(handle(), name, value);
    }

    public void setLaunchKey(String name, int value) {
        checkName(name);
        nativeSetLaunchKeyNumber(handle(), name, value);
    }

    /**
     * Checks the deployment settings (every name must be one the module knows, every value of
     * its kind) and starts the module at its first scene at this screen size in pixels.
     */
    public void start(Map<String, String> settings, int width, int height) {
        long live = handle();
        if (events == null) throw new IllegalStateException("start: call setListener before start");
        if (started) throw new IllegalStateException("start: the player has already been started");
        if (settings == null) throw new IllegalArgumentException("start: settings must not be null");
        checkSize("start", width, height);
        String[] names = settings.keySet().toArray(new String[0]);
        String[] values = new String[names.length];
        for (int i = 0; i < names.length; i++) {
            if (names[i] == null) throw new IllegalArgumentException("start: a setting name must not be null");
            values[i] = settings.get(names[i]);
            if (values[i] == null) throw new IllegalArgumentException("start: setting \"" + names[i] + "\" must not be null");
        }
        callingBack(() -> {
            nativeStart(live, names, values, width, height);
            return true;
        });
        started = true;
        this.width = width;
        this.height = height;
        if (surface != null) attachSurface(live);
    }

    /** The view's surface appeared ({@code SurfaceHolder.Callback.surfaceCreated}): the module draws on it. */
    public void surfaceCreated(Object surface) {
        long live = handle();
        if (surface == null) throw new IllegalArgumentException("surfaceCreated: surface must not be null");
        this.surface = surface;
        if (started) attachSurface(live);
    }

    /** The surface's size in pixels changed ({@code surfaceChanged}). */
    public void surfaceChanged(int width, int height) {
        long live = handle();
        if (surface == null) throw new IllegalStateException("surfaceChanged: call surfaceCreated first");
        checkSize("surfaceChanged", width, height);
        this.width = width;
        this.height = height;
        if (started) nativeSurfaceChanged(live, width, height);
    }

    /** The surface is going away ({@code surfaceDestroyed}); returns once the module no longer uses it. */
    public void surfaceDestroyed() {
        long live = handle();
        if (surface == null) throw new IllegalStateException("surfaceDestroyed: no surface was created");
        surface = null;
        if (started) nativeSurfaceDestroyed(live);
    }

    /** The host's answer to {@link Listener#onCameraPermissionNeeded}. */
    public void setCameraPermission(boolean granted) {
        long live = handle();
        callingBack(() -> {
            nativeSetCameraPermission(live, granted);
            return true;
        });
    }

    /**
     * Runs one frame of this many seconds (finite, 0 or more); false when none ran: paused, or
     * the module quit.
     */
    public boolean frame(double seconds) {
        long live = handle();
        if (!(seconds >= 0 && seconds <= Double.MAX_VALUE))
            throw new IllegalArgumentException("frame: seconds must be a finite number, 0 or more (was " + seconds + ")");
        return callingBack(() -> nativeFrame(live, seconds));
    }

    /**
     * One pointer of a touch event, in pixels from the top left, as {@code onTouchEvent} gives it:
     * {@code touch(e.getActionMasked(), e.getPointerId(i), e.getX(i), e.getY(i))}, for a move once
     * per pointer. The module follows the first pointer down; a cancel presses nothing.
     */
    public void touch(int action, int pointerId, float x, float y) {
        long live = handle();
        nativeTouch(live, action, pointerId, x, y);
    }

    /** The Back button ({@code onBackPressed}). */
    public void back() {
        nativeBack(handle());
    }

    /** No frames run until {@link #resume}; the module keeps its state. */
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

    /** Stops the module and releases it; later calls throw {@link IllegalStateException}. */
    @Override
    public void close() {
        if (handle == 0) return;
        if (callingBack > 0) {
            closeAsked = true;  // from a listener run inside the call: closed once the call returns
            return;
        }
        nativeClose(handle);
        handle = 0;
    }

    long handle() {
        if (handle == 0 || closeAsked) throw new IllegalStateException("KestroPlayer: the player has been closed");
        return handle;
    }

    /** Runs a native call during which the module may call the listener. */
    boolean callingBack(BooleanSupplier call) {
        callingBack++;
        try {
            return call.getAsBoolean();
        } finally {
            if (--callingBack == 0 && closeAsked) {
                closeAsked = false;
                close();
            }
        }
    }

    private void attachSurface(long live) {
        callingBack(() -> {
            nativeSurfaceCreated(live, surface, width, height);
            return true;
        });
    }

    private static void checkName(String name) {
        if (name == null || name.isEmpty())
            throw new IllegalArgumentException("setLaunchKey: name must be a non-empty text");
    }

    private static void checkSize(String call, int width, int height) {
        if (width <= 0 || height <= 0)
            throw new IllegalArgumentException(call + ": width and height must be positive (were " + width + "x" + height + ")");
    }

    private static native long nativeOpen(String dataDirectory, String packagedDirectory);
    private static native void nativeSetEvents(long handle, NativeEvents events);
    private static native void nativeSetLaunchKeyText(long handle, String name, String value);
    private static native void nativeSetLaunchKeyNumber(long handle, String name, int value);
    private static native void nativeStart(long handle, String[] names, String[] values, int width, int height);
    private static native void nativeSurfaceCreated(long handle, Object surface, int width, int height);
    private static native void nativeSurfaceChanged(long handle, int width, int height);
    private static native void nativeSurfaceDestroyed(long handle);
    private static native void nativeSetCameraPermission(long handle, boolean granted);
    private static native boolean nativeFrame(long handle, double seconds);
    private static native void nativeTouch(long handle, int action, int pointerId, float x, float y);
    private static native void nativeBack(long handle);
    private static native void nativePause(long handle);
    private static native void nativeResume(long handle);
    private static native int nativeScene(long handle);
    private static native void nativeClose(long handle);
}
