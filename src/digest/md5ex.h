// MD5 (RFC 1321) over bytes in memory, and the digest of a whole stream or named file.
// Plain routines over a caller-owned context record; nothing here keeps state of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Streams.h"  // TStream, EFOpenError: DigestStream takes one, DigestFile raises the other

using TDigest = std::array<std::uint8_t, 16>;

struct TMD5Context {
  std::array<std::uint32_t, 4> state;   // chaining words A, B, C, D
  std::array<std::uint32_t, 2> count;   // message length in bits, low word first, modulo 2^64
  std::array<std::uint8_t, 64> buffer;  // input not yet compressed
};

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const std::uint8_t* input, std::uint32_t length);
void MD5Final(TDigest& digest, TMD5Context& context);

void MD5Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block);
// MD5Transform over consecutive blocks. The chaining words stay in registers from one block
// to the next, and the decoded message words are cleared once, on return: each block's words
// overwrite the previous block's, so none outlive the call, at a fraction of the cost.
void MD5TransformBlocks(std::array<std::uint32_t, 4>& state, const std::uint8_t* input,
                        std::size_t blocks);
void Encode(std::uint8_t* output, const std::uint32_t* input, std::size_t length);
void Decode(std::uint32_t* output, const std::uint8_t* input, std::size_t length);
void MD5_memcpy(void* output, const void* input, std::size_t length);
// Unlike a plain memset this fill is never optimised away, even on an object about to die.
void MD5_memset(void* output, int value, std::size_t length);

// Digest of every byte of the stream from position 0; the stream's position is left as it was.
void DigestStream(TStream& stream, TDigest& digest);
// Digest of the whole file, the name absolute or relative to the current directory (UTF-8).
void DigestFile(const std::string& fileName, TDigest& digest);
