#pragma once
// A read-only sheet about one product: its sizes with price, stock and barcode (or its rate
// and stock when sold by weight), its linked vendors, and the way to its form. It follows
// the rows while open.
#include "platform/state/State.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace zanvo::features::stock {

class ProductDetailSheet : public QWidget {
  Q_OBJECT
public:
  // `go` pushes a location onto the route under the sheet after the sheet closed.
  ProductDetailSheet(state::ProviderContainer& container, QString productId, std::function<void(const QString&)> go,
                     QWidget* parent = nullptr);
  // The stock figure of a weighed product as the sheet shows it ("1.50 kg", "12 piece", "—").
  static QString weighedFigure(std::optional<qint64> stored, const QString& unit);

private:
  void rebuild();
  state::ProviderContainer& container_;
  QString id_;
  std::function<void(const QString&)> go_;
  QVBoxLayout* body_;
  std::vector<state::Subscription> subs_;
};

// Opens the sheet; `closed` runs when it closes.
ProductDetailSheet* showProductDetailSheet(state::ProviderContainer& container, const QString& productId,
                                           std::function<void(const QString&)> go, std::function<void()> closed = {});

}  // namespace zanvo::features::stock
