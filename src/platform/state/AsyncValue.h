#pragma once
// The value of a stream provider: loading, a value, or a failure.
#include <QString>
#include <exception>
#include <variant>

namespace zanvo::state {

template <class T>
class AsyncValue {
public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { AsyncValue a; a.v_ = std::move(value); return a; }
  static AsyncValue error(std::exception_ptr e, QString text) { AsyncValue a; a.v_ = Failure{e, std::move(text)}; return a; }

  bool isLoading() const { return v_.index() == 0; }
  bool hasValue() const { return v_.index() == 1; }
  bool hasError() const { return v_.index() == 2; }
  const T& value() const { return std::get<1>(v_); }
  // The value, or `fallback` while loading or failed.
  T valueOr(T fallback) const { return hasValue() ? value() : std::move(fallback); }
  const T* valuePtr() const { return hasValue() ? &value() : nullptr; }
  std::exception_ptr errorPtr() const { return hasError() ? std::get<2>(v_).error : nullptr; }
  QString errorText() const { return hasError() ? std::get<2>(v_).text : QString(); }

  // Values without == never compare equal, so every delivery counts as a change.
  bool operator==(const AsyncValue& o) const {
    if (v_.index() != o.v_.index()) return false;
    if (hasValue()) {
      if constexpr (requires(const T& a, const T& b) { a == b; }) return value() == o.value();
      else return false;
    }
    if (hasError()) return std::get<2>(v_).text == std::get<2>(o.v_).text && errorPtr() == o.errorPtr();
    return true;
  }

private:
  struct Failure { std::exception_ptr error; QString text; };
  std::variant<std::monostate, T, Failure> v_;
};

}  // namespace zanvo::state
