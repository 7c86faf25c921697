package com.kestro.player;

/** A call into the module that could not be carried out; the message says why. */
public class KestroException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public KestroException(String message) {
        super(message);
    }
}
