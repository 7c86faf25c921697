package com.kestro.player;

/**
 * The simulated services of the desktop platform: what a phone's AR service and a finger on a
 * named control would do. Apart from the product: it ships in its own jar for desktop hosts and
 * tests, never in the Android package.
 */
public final class DesktopSimulation {
    private final KestroPlayer player;

    public DesktopSimulation(KestroPlayer player) {
        if (player == null) throw new IllegalArgumentException("DesktopSimulation: player must not be null");
        this.player = player;
    }

    /** The AR service reports this many new planes. */
    public void planesFound(int count) {
        nativePlanes(player.handle(), count);
    }

    /** Hit tests return this hit from now on (position in metres, Euler angles in degrees). */
    public void hitTestsReturn(float[] position, float[] euler) {
        nativeHit(player.handle(), vector("position", position), vector("euler", euler));
    }

    /** Places and turns the AR camera. */
    public void placeCamera(float[] position, float[] euler) {
        nativeCamera(player.handle(), vector("position", position), vector("euler", euler));
    }

    /** The picture the AR camera shows (PNG or JPEG). */
    public void cameraPicture(String path) {
        if (path == null) throw new IllegalArgumentException("cameraPicture: path must not be null");
        nativeCameraPicture(player.handle(), path);
    }

    /** Presses the button on the named object; returns "done" or why it did not act. */
    public String press(String objectName) {
        if (objectName == null) throw new IllegalArgumentException("press: objectName must not be null");
        return nativePress(player.handle(), objectName);
    }

    /** Writes the last frame drawn on the surface as a PNG file; false when none was drawn. */
    public boolean saveDrawnFrame(String pngPath) {
        if (pngPath == null) throw new IllegalArgumentException("saveDrawnFrame: pngPath must not be null");
        long live = player.handle();
        return player.callingBack(() -> nativeSaveDrawnFrame(live, pngPath));
    }

    private static float[] vector(String name, float[] values) {
        if (values == null || values.length != 3)
            throw new IllegalArgumentException(name + " must hold exactly 3 numbers");
        return values;
    }

    private static native void nativePlanes(long handle, int count);
    private static native void nativeHit(long handle, float[] position, float[] euler);
    private static native void nativeCamera(long handle, float[] position, float[] euler);
    private static native void nativeCameraPicture(long handle, String path);
    private static native String nativePress(long handle, String objectName);
    private static native boolean nativeSaveDrawnFrame(long handle, String pngPath);
}
