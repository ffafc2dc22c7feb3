#pragma once
// The large shop the report and dashboard benchmarks read: one generated file, so their figures
// describe the same data.
//
// 50,000 products (one in ten weighed, with a low-stock level) with 100,000 sizes (random stock,
// about 3 % at or below the default level; one in nine without a cost), 250,000 sales of four
// lines (1,000,000 lines) spread evenly over the two years before `largeShopNow()`, popular
// products sold far more often than the rest; a weighed line in every third sale, lines sold
// before their cost was known, a deal row on one sale in twenty, one sale in fifty refunded the
// next day (its first two lines), three expenses a day, and the sales of 88 to 120 days ago also
// in the archive tables, as a device that downloaded them holds them.
//
// The data ends at a fixed instant, the evening of 31 October 2026 in Karachi, so "this month"
// is a full 31-day month whenever the benchmarks run: they install a clock fixed there.
#include <QDateTime>
#include <QString>

namespace zanvo::bench {

inline const QString kLargeShopId = QStringLiteral("11111111-2222-4333-8444-555555555555");
inline constexpr int kLargeShopProducts = 50'000;
inline constexpr int kLargeShopSizes = 2 * kLargeShopProducts;
inline constexpr int kLargeShopSales = 250'000;
inline constexpr int kLargeShopLinesPerSale = 4;

// 31 October 2026, 20:00 in Asia/Karachi (UTC+5), as UTC.
QDateTime largeShopNow();

// The benchmarks' time zone: the shop's days are Karachi's whatever the machine's zone. Call
// before anything reads the local time.
void useShopTimeZone();

// The file: ZANVO_BENCH_DB, or large-shop-v<version>.db beside the program (the build folder).
QString largeShopPath();

// Generates the file unless it holds this version's complete shop already
// (ZANVO_BENCH_REGENERATE=1 generates it again). Returns the path.
QString ensureLargeShop();

// Ids as the generator writes them ("size-000000042"), for benchmarks that write sales too.
QString largeShopId(const char* kind, qint64 n);

}  // namespace zanvo::bench
