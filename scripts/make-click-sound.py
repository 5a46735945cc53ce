#!/usr/bin/env python3
"""Writes the track click (resources/sounds/playTrack.wav): a 60 ms tick, a decaying
2.2 kHz tone over a softer 900 Hz one, 44.1 kHz mono 16-bit. Deterministic."""
import math
import struct
import sys
import wave

RATE = 44100
LENGTH = 0.060
out = sys.argv[1] if len(sys.argv) > 1 else "resources/sounds/playTrack.wav"
frames = bytearray()
n = int(RATE * LENGTH)
for i in range(n):
    t = i / RATE
    attack = min(1.0, t / 0.002)
    envelope = attack * math.exp(-t / 0.012)
    v = 0.7 * math.sin(2 * math.pi * 2200 * t) + 0.3 * math.sin(2 * math.pi * 900 * t)
    frames += struct.pack("<h", int(max(-1.0, min(1.0, v * envelope)) * 0.8 * 32767))
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
