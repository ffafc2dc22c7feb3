/*
 * Builds the card row that settings pages share, a single tappable surface holding an icon, one or
 * two lines of text and an optional end piece, which the row owns through Qt's parent links.
 */
#include "features/settings/SettingsPage.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/Tappable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zanvo::features::settings {

using namespace zanvo::ui;

QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                QWidget* parent, const char* objectName, ColorRole tone, QWidget* trailing) {
  auto* row = new Tappable(parent, 12);
  row->setObjectName(objectName);
  setSurface(row, Surface::card);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::md, space::lg, space::md);
  h->setSpacing(space::md);
  h->addWidget(new IconTile(icon, tone, {}, row), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* t = makeLabel(title, TextRole::titleMedium, row);
  t->setObjectName("rowTitle");
  t->setWordWrap(true);
  // An error tone colours the title as well as the icon; other tones reach only the icon.
  if (tone == ColorRole::error) setTextColor(t, ColorRole::error);
  texts->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = makeLabel(subtitle, TextRole::bodySmall, row);
    s->setObjectName("rowSubtitle");
    s->setWordWrap(true);
    setTextColor(s, ColorRole::secondary);
    texts->addWidget(s);
  }
  h->addLayout(texts, 1);
  // A trailing widget takes the chevron's place, but the row still responds to taps if onTap is
  // set.
  if (trailing) {
    trailing->setParent(row);
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  } else if (onTap) {
    // A null parent counts as left to right.
    const bool rtl = parent && parent->layoutDirection() == Qt::RightToLeft;
    h->addWidget(new IconLabel(rtl ? "chevron_left" : "chevron_right", ColorRole::muted, 22, row), 0, Qt::AlignVCenter);
  }
  // Moved last, because the chevron test above still needs to see whether onTap is set.
  if (onTap) row->setOnTap(std::move(onTap));
  return row;
}

}  // namespace zanvo::features::settings
