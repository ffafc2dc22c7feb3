/*
 * Calls the markup callback at construction and again on style and palette changes, so it must
 * hold a callable from the start.
 */
#include "ui/widgets/ThemedRichLabel.h"

#include <QEvent>

namespace zanvo::ui {

ThemedRichLabel::ThemedRichLabel(std::function<QString()> markup, const QString& plainText, QWidget* parent)
    : QLabel(parent), markup_(std::move(markup)) {
  setTextFormat(Qt::RichText);
  setProperty("plainText", plainText);
  render();
}

void ThemedRichLabel::changeEvent(QEvent* e) {
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) render();
  QLabel::changeEvent(e);
}

void ThemedRichLabel::render() {
  const QString html = markup_();
  // A change that yields the same markup leaves the label's text alone.
  if (html != text()) setText(html);
}

}  // namespace zanvo::ui
