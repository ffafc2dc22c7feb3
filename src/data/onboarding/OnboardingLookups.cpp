/*
 * Carries onboarding's questions to the backend and turns the JSON answers into typed records. The
 * two lists run as coroutines that push a single value or error into a stream, and their providers
 * keep that result alive. The other calls are plain tasks, so their failures surface where the
 * caller awaits them.
 */
#include "data/onboarding/OnboardingLookups.h"

#include "platform/backend/BackendClient.h"

namespace zanvo {

namespace {

// Catches everything derived from std::exception, a malformed answer included, because the
// provider drops the returned task and nobody could catch a throw there. The sink is the only way
// out for a failure.
QCoro::Task<void> loadSalespersons(state::StreamSink<std::vector<SalespersonOption>> sink) {
  try {
    QCoro::Task<QJsonValue> calling = backend().rpc(QStringLiteral("list_active_salespersons"), QJsonObject{});
    const QJsonValue answer = co_await std::move(calling);
    sink.data(salespersonsFromJson(answer));
  } catch (const std::exception& e) {
    sink.error(std::current_exception(), QString::fromUtf8(e.what()));
  }
}

// The type is taken by value because the coroutine still needs its own copy after the caller's
// lambda has returned.
QCoro::Task<void> loadTemplates(QString businessType, state::StreamSink<std::vector<GlobalProductTemplate>> sink) {
  try {
    Query q;
    // Embeds each template's variant rows in the same answer, so no second request is needed.
    q.select = QStringLiteral("*,global_variant_templates(*)");
    q.eq(QStringLiteral("business_type_id"), businessType).orderBy(QStringLiteral("display_order.desc.nullslast"));
    QCoro::Task<QJsonArray> reading = backend().select(QStringLiteral("global_product_templates"), q);
    const QJsonArray rows = co_await std::move(reading);
    sink.data(templatesFromJson(rows));
  } catch (const std::exception& e) {
    sink.error(std::current_exception(), QString::fromUtf8(e.what()));
  }
}

}  // namespace

const state::StreamProvider<std::vector<SalespersonOption>> activeSalespersonsProvider{
    "activeSalespersonsProvider",
    [](state::Ref&, state::StreamSink<std::vector<SalespersonOption>> sink) { loadSalespersons(sink); },
    state::keepAlive};

const state::Family<QString, state::StreamProvider<std::vector<GlobalProductTemplate>>> globalTemplatesProvider{
    "globalTemplatesProvider", [](const QString& businessType) {
      // Each business type gets its own provider, with the type in its name and captured by value,
      // since the inner lambda runs after this one has returned.
      return state::StreamProvider<std::vector<GlobalProductTemplate>>{
          "globalTemplatesProvider(" + businessType + ")",
          [businessType](state::Ref&, state::StreamSink<std::vector<GlobalProductTemplate>> sink) {
            loadTemplates(businessType, sink);
          },
          state::keepAlive};
    }};

QCoro::Task<SeedProductsResult> seedShopProducts(QStringList templateIds) {
  // With no ids the default result goes back without a request.
  if (templateIds.isEmpty()) co_return SeedProductsResult{};
  QCoro::Task<QJsonValue> calling = backend().rpc(QStringLiteral("seed_shop_products"),
                                                  QJsonObject{{"p_template_ids", QJsonArray::fromStringList(templateIds)}});
  const QJsonValue answer = co_await std::move(calling);
  co_return seedResultFromJson(answer);
}

QCoro::Task<bool> checkAvailable(onboarding::CheckKind kind, QString value) {
  QCoro::Task<QJsonValue> calling =
      backend().rpc(onboarding::checkProcedure(kind), QJsonObject{{onboarding::checkArgument(kind), value}});
  const QJsonValue answer = co_await std::move(calling);
  // QJsonValue::toBool() gives false for anything that is not a boolean, so without this check a
  // null answer would pass for a value already taken.
  if (!answer.isBool()) throw FormatError(onboarding::checkProcedure(kind) + QStringLiteral(": the answer is not true or false"));
  co_return answer.toBool();
}

QCoro::Task<onboarding::SignupResult> signupShop(QJsonObject body) {
  QCoro::Task<QJsonValue> calling = backend().invokeFunction(QStringLiteral("signup-shop"), body);
  const QJsonValue answer = co_await std::move(calling);
  co_return onboarding::signupResultFromJson(answer);
}

}  // namespace zanvo
