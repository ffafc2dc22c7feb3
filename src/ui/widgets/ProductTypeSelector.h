#pragma once
// The choice between a product sold in sizes or packs and one sold by weight: two option
// cards, side by side from 520 px and stacked below.
#include <QWidget>
#include <functional>

class QBoxLayout;

namespace zanvo::ui {

class Tappable;

class ProductTypeSelector : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSideBySideWidth = 520;
  ProductTypeSelector(bool soldByWeight, std::function<void(bool)> onChanged, const QString& sizesTitle,
                      const QString& weightTitle, QWidget* parent = nullptr);
  bool soldByWeight() const { return weighed_; }
  void setSoldByWeight(bool weighed);
  bool sideBySide() const;
  Tappable* sizesCard() const { return cards_[0]; }
  Tappable* weightCard() const { return cards_[1]; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void refresh();
  bool weighed_;
  std::function<void(bool)> onChanged_;
  QBoxLayout* layout_;
  Tappable* cards_[2];
};

}  // namespace zanvo::ui
