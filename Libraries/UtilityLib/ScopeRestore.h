#pragma once
// Scope guards: what an operation changes for its own duration is given
// back on every way out, also by an exception.
//
//   TRestore<bool> flag(FFlag, true);      // FFlag is true until the scope ends
//   TScopeExit back([&] { svc.SetX(old); }); // any clean-up step
#include <utility>

namespace lumitra {

// Sets a variable for a scope and gives its old value back on every way out.
template <class T>
class TRestore {
 public:
  TRestore(T& aVar, T aValue) : FVar(aVar), FOld(aVar) { FVar = std::move(aValue); }
  ~TRestore() { FVar = std::move(FOld); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FVar;
  T FOld;
};

// Runs a step when the scope ends.
template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F aStep) : FStep(std::move(aStep)) {}
  ~TScopeExit() { FStep(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F FStep;
};

}  // namespace lumitra
