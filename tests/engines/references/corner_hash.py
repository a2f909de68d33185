# The land's corner hash in plain 32-bit arithmetic, as an independent reference:
# a = imul(i + 7919, 73856093) ^ imul(j + 104729, 19349663); a = imul(a ^ (a >>> 13), 0x5bd1e995);
# a ^= a >>> 15; the result as an unsigned fraction of 2^32.
import json

M = 0xFFFFFFFF


def imul(a, b):
    return (a * b) & M


def corner_hash(i, j):
    a = imul((i + 7919) & M, 73856093) ^ imul((j + 104729) & M, 19349663)
    a = imul(a ^ (a >> 13), 0x5BD1E995)
    a ^= a >> 15
    return a / 2**32


cases = [(i, j) for i in (-3, -1, 0, 1, 2, 255, 256, 4096) for j in (-2, 0, 1, 7, 300)]
print(json.dumps([[i, j, corner_hash(i, j)] for i, j in cases]))
