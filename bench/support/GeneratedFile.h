#pragma once
// A benchmark's generated shop is kept between runs (generating one takes minutes) and made
// again only when it is missing, out of date or cut short.
#include <QString>

#include <functional>

namespace zanvo::bench {

// Calls `generate(path)` unless the file at `path` exists and the first value of `mark` (a
// query on it: a version row written last, or a count of the rows it must hold) equals
// `expected`. ZANVO_BENCH_REGENERATE=1 generates it in any case.
void ensureGenerated(const QString& path, const char* mark, qint64 expected,
                     const std::function<void(const QString&)>& generate);

}  // namespace zanvo::bench
