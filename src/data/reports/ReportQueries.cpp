#include "data/reports/ReportQueries.h"

namespace zanvo {

using namespace state;

namespace {
template <class T>
Family<ReportPeriod, StreamProvider<T>> stubFamily(const char* name) {
  return {QString::fromLatin1(name), [name](const ReportPeriod&) {
            return StreamProvider<T>{QString::fromLatin1(name), [](Ref&, StreamSink<T> sink) { sink.data(T{}); },
                                     keepAlive};
          }};
}
}  // namespace

const Family<ReportPeriod, StreamProvider<ReportSummary>> reportSummaryProvider = stubFamily<ReportSummary>("reportSummaryProvider");
const Family<ReportPeriod, StreamProvider<ReportProfit>> reportProfitProvider = stubFamily<ReportProfit>("reportProfitProvider");
const Family<ReportPeriod, StreamProvider<ReportComparison>> reportComparisonProvider =
    stubFamily<ReportComparison>("reportComparisonProvider");
const Family<ReportPeriod, StreamProvider<std::vector<TrendBucket>>> reportTrendProvider =
    stubFamily<std::vector<TrendBucket>>("reportTrendProvider");
const Family<ReportPeriod, StreamProvider<std::vector<ReportTopProduct>>> reportTopProductsProvider =
    stubFamily<std::vector<ReportTopProduct>>("reportTopProductsProvider");
const Family<ReportPeriod, StreamProvider<std::vector<DealSalesStat>>> reportTopDealsProvider =
    stubFamily<std::vector<DealSalesStat>>("reportTopDealsProvider");

}  // namespace zanvo
