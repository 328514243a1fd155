// Throughput of MD5 over in-memory buffers, and of DigestFile over a large cached file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "digest/md5ex.h"

namespace {

void BM_MD5(benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); i++) data[i] = static_cast<std::uint8_t>(i % 251);
  TDigest digest;
  for (auto _ : state) {
    // A fresh context each iteration makes every pass a full Init, Update and Final over the same
    // bytes.
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
    MD5Final(digest, context);
    benchmark::DoNotOptimize(digest);
  }
  // Throughput is the iterations times the buffer size, so for the 1 << 20 argument each iteration
  // counts 1048576 bytes.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// At 64 bytes the message fills one block, so each digest runs two compressions: one for the data
// and one for the block that padding and length add in MD5Final.
BENCHMARK(BM_MD5)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20);

// A 256 MiB file, written once and read from the page cache on every iteration.
void BM_DigestFile(benchmark::State& state) {
  const std::int64_t size = std::int64_t{256} << 20;
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp ? tmp : "/tmp") + "/kestrum-bench-XXXXXX";
  // mkstemp rewrites the XXXXXX in name's buffer in place, so name then holds the path DigestFile
  // reads and remove deletes.
  const int fd = ::mkstemp(name.data());
  std::vector<std::uint8_t> chunk(1 << 20);
  for (std::size_t i = 0; i < chunk.size(); i++) chunk[i] = static_cast<std::uint8_t>(i % 251);
  // 256 writes of 1 MiB each fill the 268435456 bytes.
  for (std::int64_t written = 0; written < size; written += chunk.size()) {
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      state.SkipWithError("cannot write the test file");
      break;
    }
  }
  ::close(fd);
  TDigest digest;
  for (auto _ : state) {
    DigestFile(name, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * size);
  std::remove(name.c_str());
}
BENCHMARK(BM_DigestFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
