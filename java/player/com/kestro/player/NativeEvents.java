package com.kestro.player;

import java.util.concurrent.Executor;

/** What the native side calls, by these names, on the render thread: each call is posted to the host's executor. */
final class NativeEvents {
    private final Executor executor;
    private final KestroPlayer.Listener listener;

    NativeEvents(Executor executor, KestroPlayer.Listener listener) {
        this.executor = executor;
        this.listener = listener;
    }

    void quit() {
        executor.execute(listener::onQuit);
    }

    void openUrl(String url) {
        executor.execute(() -> listener.onOpenUrl(url));
    }

    void savedToGallery(String path) {
        executor.execute(() -> listener.onSavedToGallery(path));
    }

    void share(String path, String mimeType) {
        executor.execute(() -> listener.onShare(path, mimeType));
    }

    void cameraPermissionNeeded() {
        executor.execute(listener::onCameraPermissionNeeded);
    }

    void log(int priority, String text) {
        executor.execute(() -> listener.onLog(priority, text));
    }
}
