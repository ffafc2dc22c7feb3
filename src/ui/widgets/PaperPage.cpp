/*
 * Builds the two parts of a paper screen: a stack page whose scroll area holds the receipt view,
 * and a row of two equal buttons. Both functions only assemble widgets; the caller gives the
 * returned paper its document and puts the returned row in a layout.
 */
#include "ui/widgets/PaperPage.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ReceiptPaperView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::ui {

ReceiptPaperView* addPaperPage(QStackedWidget* stack, const char* scrollName) {
  auto* scroll = new QScrollArea(stack);
  scroll->setObjectName(scrollName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  setSurface(page, Surface::page);
  auto* pl = new QVBoxLayout(page);
  pl->setContentsMargins(space::lg, space::xxl, space::lg, space::xxl);
  auto* paper = new ReceiptPaperView(page);
  pl->addWidget(paper, 0, Qt::AlignHCenter | Qt::AlignTop);
  // Takes the spare height, so a short slip stays at the top of a taller page.
  pl->addStretch(1);
  scroll->setWidget(page);
  stack->addWidget(scroll);
  return paper;
}

QHBoxLayout* sharePrintRow(PaperAction share, PaperAction print, QWidget* parent) {
  // Has no parent until the caller adds it to a layout, while the buttons belong to `parent` from
  // the start.
  auto* row = new QHBoxLayout;
  row->setSpacing(space::sm);
  auto add = [&](const QString& icon, PaperAction& action) {
    auto* b = new IconTextButton(icon, ColorRole::primary, parent);
    b->setObjectName(action.objectName);
    b->setContent(action.text);
    setVariant(b, "outlined");
    QObject::connect(b, &QPushButton::clicked, parent, std::move(action.onTap));
    row->addWidget(b, 1);
  };
  add(QStringLiteral("share"), share);
  add(QStringLiteral("print"), print);
  return row;
}

}  // namespace zanvo::ui
