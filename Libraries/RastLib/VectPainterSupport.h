#pragma once
// Small helpers shared by the painter's sources.
#include <utility>

namespace lumitra {

// Runs a restoring step on every way out of a scope, exceptions included;
// the painter changes shared state that must be put back.
template <class F>
class TOnExit {
 public:
  explicit TOnExit(F f) : FFunc(std::move(f)) {}
  ~TOnExit() { FFunc(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F FFunc;
};

}  // namespace lumitra
