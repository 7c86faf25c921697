package com.kestro.player;

/**
 * The simulated services of the desktop platform: what a phone's AR service and a finger on a
 * named control would do. Only meaningful where the module runs on the desktop backends.
 */
public final class DesktopSimulation {
    private final KestroPlayer player;

    DesktopSimulation(KestroPlayer player) {
        this.player = player;
    }

    /** The AR service reports this many new planes. */
    public void planesFound(int count) {
        nativePlanes(player.handle(), count);
    }

    /** Hit tests return this hit from now on (position in metres, Euler angles in degrees). */
    public void hitTestsReturn(float[] position, float[] euler) {
        nativeHit(player.handle(), position, euler);
    }

    /** Places and turns the AR camera. */
    public void placeCamera(float[] position, float[] euler) {
        nativeCamera(player.handle(), position, euler);
    }

    /** The picture the AR camera shows (PNG or JPEG). */
    public void cameraPicture(String path) {
        nativeCameraPicture(player.handle(), path);
    }

    /** Presses the button on the named object; returns "done" or why it did not act. */
    public String press(String objectName) {
        return nativePress(player.handle(), objectName);
    }

    private static native void nativePlanes(long handle, int count);
    private static native void nativeHit(long handle, float[] position, float[] euler);
    private static native void nativeCamera(long handle, float[] position, float[] euler);
    private static native void nativeCameraPicture(long handle, String path);
    private static native String nativePress(long handle, String objectName);
}
