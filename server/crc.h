/*
 * Table-driven checksums of the ZephFrame protocol.
 *
 *  - crc8:  polynomial 0x2F, no reflection, no final XOR (CRC-8/OPENSAFETY).
 *           Protects the frame header; check value 0x3E for "123456789".
 *  - crc32: the standard reflected CRC-32 (polynomial 0xEDB88320, initial
 *           value and final XOR 0xFFFFFFFF); check value 0xCBF43926.
 *           Protects the frame payload.
 *
 * Both use one lookup in a constant 256-entry table per byte.
 */
#ifndef ZEPH_CRC_H
#define ZEPH_CRC_H

#include <stddef.h>
#include <stdint.h>

extern const uint8_t crc8tab[256];
extern const uint32_t crc32tab[256];

/* CRC-8 of `length` bytes, starting from `initial` (0 for a new checksum).
 * Passing a previous result as `initial` continues that checksum. */
uint8_t crc8(const uint8_t *data, uint8_t initial, size_t length);

/* CRC-32 of `length` bytes, chained like zlib's crc32(): `previous` is the
 * result of an earlier call (0 starts a new checksum); it is complemented on
 * entry and the result is complemented on exit, so
 * crc32(crc32(0, a, n), b, m) == crc32(0, a||b, n + m).
 * A null `data` returns `previous` unchanged. */
uint32_t crc32(uint32_t previous, const uint8_t *data, size_t length);

#endif
