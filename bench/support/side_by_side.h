// Our code and its natural peers timed in the same iterations, so machine load falls on both
// alike; the counters give each side's time per operation and each peer's time over ours.
#ifndef TOLVEN_BENCH_SUPPORT_SIDE_BY_SIDE_H
#define TOLVEN_BENCH_SUPPORT_SIDE_BY_SIDE_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace tolven::bench {

// ops: operations per call of each side; peerNames: one name per peer, used in the counters
// "ours_ns", "<peer>_ns" and "<peer>/ours".
template <class Ours, class... Peers>
void SideBySide(benchmark::State &state, double ops, const char *const *peerNames, Ours ours,
                Peers... peers) {
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  constexpr size_t n = sizeof...(Peers);
  double tOurs = 0, tPeers[n] = {};
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    tOurs += since(t0);
    size_t i = 0;
    ((t0 = Clock::now(), peers(), tPeers[i++] += since(t0)), ...);
  }
  const double calls = static_cast<double>(state.iterations()) * ops;
  state.counters["ours_ns"] = tOurs / calls * 1e9;
  for (size_t i = 0; i < n; ++i) {
    state.counters[std::string(peerNames[i]) + "_ns"] = tPeers[i] / calls * 1e9;
    state.counters[std::string(peerNames[i]) + "/ours"] = tPeers[i] / tOurs;
  }
}

// The same with one peer.
template <class Ours, class Peer>
void SideBySide(benchmark::State &state, double ops, const char *peerName, Ours ours, Peer peer) {
  const char *const names[] = {peerName};
  SideBySide(state, ops, names, ours, peer);
}

}  // namespace tolven::bench

#endif
