// MD5 as RFC 1321 defines it, and the digest of a stream or file read in 4096-byte pieces.
#include "digest/md5ex.h"

#include <bit>
#include <cstring>

namespace {

// Rotate counts of RFC 1321, section 3.4: Sr1..Sr4 for the four steps that repeat in round r.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// T[i] = floor(2^32 * |sin(i + 1)|), i in radians: RFC 1321's additive constants, in step order.
constexpr std::uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The initial chaining words A, B, C, D (RFC 1321, section 3.3).
constexpr std::array<std::uint32_t, 4> kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                        0x10325476};

// 0x80 and then zeros: the padding that opens the final block(s).
constexpr std::uint8_t PADDING[64] = {0x80};

// RFC 1321's auxiliary functions. F is written in an equal form that applies one operation
// fewer to x, the word that the previous step has only just produced.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return z ^ (x & (y ^ z));
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return y ^ (x | ~z);
}

// The steps add the message word and the constant to a first: that sum is ready before b,
// the previous step's result, arrives, which keeps each step's chain through b short.
inline void FF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               int s, std::uint32_t t) {
  a += x + t;
  a += F(b, c, d);
  a = std::rotl(a, s) + b;
}

// G(b, c, d) = (b & d) | (c & ~d). The two terms share no bit, so they can be added one at a
// time, and the one without b need not wait for it.
inline void GG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               int s, std::uint32_t t) {
  a += x + t;
  a += c & ~d;
  a += b & d;
  a = std::rotl(a, s) + b;
}

inline void HH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               int s, std::uint32_t t) {
  a += x + t;
  a += H(b, c, d);
  a = std::rotl(a, s) + b;
}

inline void II(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               int s, std::uint32_t t) {
  a += x + t;
  a += I(b, c, d);
  a = std::rotl(a, s) + b;
}

}  // namespace

void MD5_memcpy(void* output, const void* input, std::size_t length) {
  if (length != 0) std::memcpy(output, input, length);  // input may be null when length is 0
}

void MD5_memset(void* output, int value, std::size_t length) {
  // Stores through a volatile pointer are observable, so the compiler must keep them.
  auto* bytes = static_cast<volatile std::uint8_t*>(output);
  for (std::size_t i = 0; i < length; i++) bytes[i] = static_cast<std::uint8_t>(value);
}

// On a little-endian machine the byte order of RFC 1321 is the machine's own and a copy does.
void Encode(std::uint8_t* output, const std::uint32_t* input, std::size_t length) {
  if constexpr (std::endian::native == std::endian::little) {
    MD5_memcpy(output, input, length);
  } else {
    for (std::size_t i = 0, j = 0; j < length; i++, j += 4) {
      output[j] = static_cast<std::uint8_t>(input[i]);
      output[j + 1] = static_cast<std::uint8_t>(input[i] >> 8);
      output[j + 2] = static_cast<std::uint8_t>(input[i] >> 16);
      output[j + 3] = static_cast<std::uint8_t>(input[i] >> 24);
    }
  }
}

void Decode(std::uint32_t* output, const std::uint8_t* input, std::size_t length) {
  if constexpr (std::endian::native == std::endian::little) {
    MD5_memcpy(output, input, length);
  } else {
    for (std::size_t i = 0, j = 0; j < length; i++, j += 4) {
      output[i] = std::uint32_t{input[j]} | (std::uint32_t{input[j + 1]} << 8) |
                  (std::uint32_t{input[j + 2]} << 16) | (std::uint32_t{input[j + 3]} << 24);
    }
  }
}

void MD5Init(TMD5Context& context) {
  MD5_memset(&context, 0, sizeof context);
  context.state = kInitialState;
}

void MD5Update(TMD5Context& context, const std::uint8_t* input, std::uint32_t length) {
  std::uint32_t index = (context.count[0] >> 3) & 0x3f;

  const std::uint32_t bits = length << 3;
  context.count[0] += bits;
  if (context.count[0] < bits) context.count[1]++;
  context.count[1] += length >> 29;

  const std::uint32_t partLen = 64 - index;
  std::uint32_t i = 0;
  if (length >= partLen) {
    MD5_memcpy(&context.buffer[index], input, partLen);
    MD5Transform(context.state, context.buffer.data());
    // Further whole blocks are compressed where they lie, in the caller's memory.
    const std::uint32_t blocks = (length - partLen) / 64;
    MD5TransformBlocks(context.state, input + partLen, blocks);
    i = partLen + blocks * 64;
    index = 0;
  }
  MD5_memcpy(&context.buffer[index], input + i, length - i);
}

void MD5Final(TDigest& digest, TMD5Context& context) {
  std::uint8_t bits[8];
  Encode(bits, context.count.data(), 8);

  const std::uint32_t index = (context.count[0] >> 3) & 0x3f;
  const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, PADDING, padLen);
  MD5Update(context, bits, 8);

  Encode(digest.data(), context.state.data(), 16);
  MD5_memset(&context, 0, sizeof context);
}

void MD5Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
  MD5TransformBlocks(state, block, 1);
}

void MD5TransformBlocks(std::array<std::uint32_t, 4>& state, const std::uint8_t* input,
                        std::size_t blocks) {
  if (blocks == 0) return;  // nothing decoded, nothing to clear
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t x[16];
  for (; blocks != 0; blocks--, input += 64) {
    Decode(x, input, 64);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round 1
    FF(a, b, c, d, x[0], S11, T[0]);
    FF(d, a, b, c, x[1], S12, T[1]);
    FF(c, d, a, b, x[2], S13, T[2]);
    FF(b, c, d, a, x[3], S14, T[3]);
    FF(a, b, c, d, x[4], S11, T[4]);
    FF(d, a, b, c, x[5], S12, T[5]);
    FF(c, d, a, b, x[6], S13, T[6]);
    FF(b, c, d, a, x[7], S14, T[7]);
    FF(a, b, c, d, x[8], S11, T[8]);
    FF(d, a, b, c, x[9], S12, T[9]);
    FF(c, d, a, b, x[10], S13, T[10]);
    FF(b, c, d, a, x[11], S14, T[11]);
    FF(a, b, c, d, x[12], S11, T[12]);
    FF(d, a, b, c, x[13], S12, T[13]);
    FF(c, d, a, b, x[14], S13, T[14]);
    FF(b, c, d, a, x[15], S14, T[15]);
    // Round 2
    GG(a, b, c, d, x[1], S21, T[16]);
    GG(d, a, b, c, x[6], S22, T[17]);
    GG(c, d, a, b, x[11], S23, T[18]);
    GG(b, c, d, a, x[0], S24, T[19]);
    GG(a, b, c, d, x[5], S21, T[20]);
    GG(d, a, b, c, x[10], S22, T[21]);
    GG(c, d, a, b, x[15], S23, T[22]);
    GG(b, c, d, a, x[4], S24, T[23]);
    GG(a, b, c, d, x[9], S21, T[24]);
    GG(d, a, b, c, x[14], S22, T[25]);
    GG(c, d, a, b, x[3], S23, T[26]);
    GG(b, c, d, a, x[8], S24, T[27]);
    GG(a, b, c, d, x[13], S21, T[28]);
    GG(d, a, b, c, x[2], S22, T[29]);
    GG(c, d, a, b, x[7], S23, T[30]);
    GG(b, c, d, a, x[12], S24, T[31]);
    // Round 3
    HH(a, b, c, d, x[5], S31, T[32]);
    HH(d, a, b, c, x[8], S32, T[33]);
    HH(c, d, a, b, x[11], S33, T[34]);
    HH(b, c, d, a, x[14], S34, T[35]);
    HH(a, b, c, d, x[1], S31, T[36]);
    HH(d, a, b, c, x[4], S32, T[37]);
    HH(c, d, a, b, x[7], S33, T[38]);
    HH(b, c, d, a, x[10], S34, T[39]);
    HH(a, b, c, d, x[13], S31, T[40]);
    HH(d, a, b, c, x[0], S32, T[41]);
    HH(c, d, a, b, x[3], S33, T[42]);
    HH(b, c, d, a, x[6], S34, T[43]);
    HH(a, b, c, d, x[9], S31, T[44]);
    HH(d, a, b, c, x[12], S32, T[45]);
    HH(c, d, a, b, x[15], S33, T[46]);
    HH(b, c, d, a, x[2], S34, T[47]);
    // Round 4
    II(a, b, c, d, x[0], S41, T[48]);
    II(d, a, b, c, x[7], S42, T[49]);
    II(c, d, a, b, x[14], S43, T[50]);
    II(b, c, d, a, x[5], S44, T[51]);
    II(a, b, c, d, x[12], S41, T[52]);
    II(d, a, b, c, x[3], S42, T[53]);
    II(c, d, a, b, x[10], S43, T[54]);
    II(b, c, d, a, x[1], S44, T[55]);
    II(a, b, c, d, x[8], S41, T[56]);
    II(d, a, b, c, x[15], S42, T[57]);
    II(c, d, a, b, x[6], S43, T[58]);
    II(b, c, d, a, x[13], S44, T[59]);
    II(a, b, c, d, x[4], S41, T[60]);
    II(d, a, b, c, x[11], S42, T[61]);
    II(c, d, a, b, x[2], S43, T[62]);
    II(b, c, d, a, x[9], S44, T[63]);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state = {a, b, c, d};
  MD5_memset(x, 0, sizeof x);
}

// True of a stream that ended early on every system: on Windows nobody can write the file while
// it is held, and yet a network share's or a device's size may be stale.
constexpr char kEndedEarly[] = "The file ended before the size it had when its reading began";

void DigestStream(TStream& stream, TDigest& digest) {
  TMD5Context context;
  std::uint8_t buffer[4096];
  MD5Init(context);

  const std::uint64_t size = stream.Size();
  const std::uint64_t saved = stream.Position();
  try {
    stream.Seek(0);
    // Every byte the stream delivers, up to a read that delivers nothing: a size may be stale
    // (a network share's), and a digest that stopped at it would be of part of the file. A
    // stream that changes while it is read raises its own error; one that delivers more than
    // its size unchanged is digested whole.
    std::uint64_t total = 0;
    std::size_t n;
    do {
      n = stream.Read(buffer, sizeof buffer);
      total += n;
      MD5Update(context, buffer, static_cast<std::uint32_t>(n));
    } while (n != 0);
    // Nothing more before the starting size: its bytes were lost, or its size was never true,
    // and a digest of part of the stream is no digest of it. (A stream whose size was 0, as
    // files under /proc say, is read to its end.)
    if (total < size) throw ReadError(stream.Name(), kEndedEarly);
  } catch (...) {
    stream.Seek(saved);
    throw;
  }
  stream.Seek(saved);
  MD5Final(digest, context);
}

void DigestFile(const std::string& fileName, TDigest& digest) {
  TFileStream stream(fileName);  // closed by its destructor on every way out
  DigestStream(stream, digest);
}
