// Rendering a long receipt to ESC/POS bytes, and building its document from a sale.
#include <benchmark/benchmark.h>

#include "core/printing/ReceiptRenderer.h"
#include "data/printing/SaleReceiptDoc.h"

namespace {

// 40 lines: 4 deals of 3 components, 12 weighed lines and 24 size lines, some with names long
// enough to need continuation rows on 58 mm paper.
zanvo::SaleDetail fortyLineSale() {
  zanvo::SaleDetail s;
  s.id = QStringLiteral("bench");
  s.receiptNumber = 123456;
  s.soldAt = QDateTime::fromString(QStringLiteral("2025-03-05T11:07:00Z"), Qt::ISODate);
  s.paymentMethod = QStringLiteral("udhari");
  s.customerName = QStringLiteral("Haji Muhammad Aslam General Store (Aslam)");
  // The quantity alternates 1, 2, 1, 2 over the four deals, while the line total stays 900.
  for (int d = 0; d < 4; ++d) {
    zanvo::SaleDealBlock block;
    block.dealName = QStringLiteral("Breakfast Combo %1").arg(d + 1);
    block.quantity = d % 2 + 1;
    block.lineTotal = 900;
    for (int c = 0; c < 3; ++c) {
      block.components.push_back({QStringLiteral("Component item number %1 (Large)").arg(c), 2, 200.0});
    }
    s.deals.push_back(block);
  }
  // These 36 lines and the 4 deals make the 40.
  for (int i = 0; i < 36; ++i) {
    zanvo::SaleLineDetail l;
    l.id = QString::number(i);
    l.productName = QStringLiteral("Product %1 with a fairly long name").arg(i);
    // True for i = 0, 3, ... 33, so 12 lines carry grams and a rate; the other 24 carry a size
    // label and a quantity running from 1 to 4.
    if (i % 3 == 0) {
      l.quantityGrams = 1250 + i;
      l.weighedUnit = QStringLiteral("kg");
      l.rateAtSale = 320;
    } else {
      l.variantLabel = QStringLiteral("500g");
      l.quantity = i % 4 + 1;
      l.unitPrice = 145;
    }
    l.lineTotal = 400 + i;
    s.lines.push_back(l);
  }
  // Set by hand, not summed from the lines above: 20000 less 50 gives 19950, and 5000 paid leaves
  // 14950.
  s.subtotal = 20000;
  s.discountAmount = 50;
  s.totalAmount = 19950;
  s.amountPaid = 5000;
  return s;
}

zanvo::ShopSettings shop() {
  zanvo::ShopSettings s;
  s.businessName = QStringLiteral("Madina Kiryana Store");
  s.addressLine = QStringLiteral("Shop 12, Main Bazar");
  s.city = QStringLiteral("Lahore");
  s.phone = QStringLiteral("0300-1234567");
  return s;
}

void renderFortyLineReceipt(benchmark::State& state, zanvo::ThermalPaper paper) {
  // Built once before the loop, so the timing covers rendering alone.
  const zanvo::ReceiptDoc doc = zanvo::buildSaleReceiptDoc(fortyLineSale(), shop(), 0);
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray out = zanvo::renderReceiptBytes(doc, paper);
    bytes += out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  // The sum over all iterations divided by their number, which gives the size of one receipt.
  state.counters["bytes"] = double(bytes) / double(state.iterations());
}
// The second argument only names the case, reported as renderFortyLineReceipt/mm58; the third is
// the paper passed in.
BENCHMARK_CAPTURE(renderFortyLineReceipt, mm58, zanvo::ThermalPaper::mm58)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(renderFortyLineReceipt, mm80, zanvo::ThermalPaper::mm80)->Unit(benchmark::kMicrosecond);

// The sale and settings are made before the loop, but the document is built anew in each
// iteration, so the time above the mm58 case is roughly what building it costs.
void buildAndRenderFortyLineReceipt(benchmark::State& state) {
  const zanvo::SaleDetail sale = fortyLineSale();
  const zanvo::ShopSettings settings = shop();
  for (auto _ : state) {
    const QByteArray out = zanvo::renderReceiptBytes(zanvo::buildSaleReceiptDoc(sale, settings, 1), zanvo::ThermalPaper::mm58);
    benchmark::DoNotOptimize(out.constData());
  }
}
BENCHMARK(buildAndRenderFortyLineReceipt)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main(), so a program can link only one file that has it.
BENCHMARK_MAIN();
