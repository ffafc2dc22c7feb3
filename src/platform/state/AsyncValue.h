#pragma once
// The value of a stream provider: loading, a value, or a failure.
#include <QString>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace zanvo::state {

// The digests of a list's rows, in the list's order, for rows that carry one (a `rowDigest`
// member set when the row was read, 0 where unknown). A long list delivered again is compared
// through this compact array instead of one cache line per row of each list; a row whose
// digests differ or are unknown is compared by its values.
using RowDigests = std::vector<quint64>;

namespace detail {
template <class T>
struct DigestedRows : std::false_type {};
template <class E, class A>
struct DigestedRows<std::vector<E, A>> : std::bool_constant<requires(const E& e) { quint64(e.rowDigest); }> {};
}  // namespace detail

// Whether a list's rows carry digests (so its AsyncValue keeps them in one array).
template <class T>
inline constexpr bool kDigestedRows = detail::DigestedRows<T>::value;

// The digest array of a list of digested rows (none for other values). Made where the list is
// read, off the UI thread, and handed over with it: the array of a long list is a large block,
// and allocating it while delivering cost the UI thread the allocator's tidying of what the
// dropping thread had just freed.
template <class T>
std::shared_ptr<const RowDigests> rowDigestsOf(const T& rows) {
  if constexpr (kDigestedRows<T>) {
    auto d = std::make_shared<RowDigests>(rows.size());
    quint64* out = d->data();
    for (const auto& r : rows) *out++ = r.rowDigest;
    return d;
  } else {
    return nullptr;
  }
}

template <class T>
class AsyncValue {
public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { return data(std::move(value), nullptr); }
  // With the digests of the value's rows made already (rowDigestsOf), one per row; made here
  // when missing or of another length.
  static AsyncValue data(T value, std::shared_ptr<const RowDigests> digests) {
    AsyncValue a;
    if constexpr (kDigestedRows<T>)
      a.digests_ = digests && digests->size() == value.size() ? std::move(digests) : rowDigestsOf(value);
    a.v_ = std::move(value);
    return a;
  }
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
  // The digests of the value's rows, one per row, for a list of digested rows; else none.
  const std::shared_ptr<const RowDigests>& rowDigests() const { return digests_; }

  // Values without == never compare equal, so every delivery counts as a change.
  bool operator==(const AsyncValue& o) const {
    if (v_.index() != o.v_.index()) return false;
    if (hasValue()) {
      if constexpr (kDigestedRows<T>) {
        if (digests_ && o.digests_) return sameRows(value(), *digests_, o.value(), *o.digests_);
      }
      if constexpr (requires(const T& a, const T& b) { a == b; }) return value() == o.value();
      else return false;
    }
    if (hasError()) return std::get<2>(v_).text == std::get<2>(o.v_).text && errorPtr() == o.errorPtr();
    return true;
  }

private:
  struct Failure { std::exception_ptr error; QString text; };

  // Rows whose known digests are equal are equal; the others are compared by value.
  static bool sameRows(const T& a, const RowDigests& da, const T& b, const RowDigests& db) {
    const std::size_t n = a.size();
    if (b.size() != n || da.size() != n || db.size() != n) return a == b;
    const quint64* x = da.data();
    const quint64* y = db.data();
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] != 0 && x[i] == y[i]) continue;
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

  std::variant<std::monostate, T, Failure> v_;
  std::shared_ptr<const RowDigests> digests_;  // for lists of digested rows only
};

}  // namespace zanvo::state
