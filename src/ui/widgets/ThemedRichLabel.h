#pragma once
// A label whose rich text carries colours of the theme: the markup is built again whenever the
// style or palette changes, so a theme switch recolours it like every other text.
#include <QLabel>
#include <functional>

namespace zanvo::ui {

class ThemedRichLabel : public QLabel {
  Q_OBJECT
public:
  // `plainText` is what the label reads as without markup (its "plainText" property).
  ThemedRichLabel(std::function<QString()> markup, const QString& plainText, QWidget* parent = nullptr);

protected:
  void changeEvent(QEvent* e) override;

private:
  void render();
  std::function<QString()> markup_;
};

}  // namespace zanvo::ui
