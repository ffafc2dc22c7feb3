/*
 * Shows one tappable tile per interface language and switches the whole program to the one tapped.
 * The constructor reads the current language once from the provider container and marks its tile
 * as selected. A tap passes the tile's position to choose(), which looks it up in the same
 * AppLanguage::values() list and hands the language to the provider on a later turn of the event
 * loop.
 */
#include "features/settings/LanguageScreen.h"

#include "data/settings/LanguageController.h"
#include "features/settings/SettingsPage.h"
#include "i18n/Strings.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Tappable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::settings;

namespace {

// The line under each language's own name: fixed, the same in every interface language.
QString nativeLine(AppLanguage l) {
  switch (l) {
    case AppLanguage::english: return QStringLiteral("English");
    case AppLanguage::romanUrdu: return QStringLiteral("Urdu likhi Latin harf mein");
    case AppLanguage::urdu: return QStringLiteral("اردو رسم الخط");
  }
  // Reached only by a value outside the three cases; the tile's second line would then be empty.
  return QString();
}

// Each tile writes in its own language's font, whatever the interface language is.
void useFontOf(QLabel* label, AppLanguage l, int px, int weight) {
  // A language with no font family of its own falls back to Inter. setStyleSheet replaces the
  // label's whole sheet, so family, size and weight have to be set together here.
  label->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
                           .arg(l.ownFontFamily().value_or(QString::fromLatin1(kInterFamily)))
                           .arg(px)
                           .arg(weight));
  // The page's reading side, like every other label on it, whatever the tile's language.
  label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

}  // namespace

LanguageScreen::LanguageScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  ScrollPageParts parts = buildScrollPage(this, t().nav.language, "languageScreen");
  const AppLanguage current = ctx_.container->read(languageProvider).state();
  const auto languages = AppLanguage::values();
  for (int i = 0; i < languages.size(); ++i) {
    const AppLanguage l = languages[i];
    const bool selected = l == current;
    auto* tile = new Tappable(parts.body, 12);
    tile->setObjectName(QStringLiteral("language_%1").arg(l.code()));
    setSurface(tile, selected ? Surface::banner : Surface::card, selected ? std::optional(ColorRole::primary) : std::nullopt);
    if (selected) tile->setProperty("selected", true);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(space::xl, space::md, space::xl, space::md);
    h->setSpacing(space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    // Having a font family of its own is what marks a language for the larger sizes: 22 over 14 px
    // instead of 20 over 13.
    const bool nastaliq = l.ownFontFamily().has_value();
    auto* name = plainLabel(l.label(), tile);
    name->setObjectName("languageLabel");
    useFontOf(name, l, nastaliq ? 22 : 20, 700);
    auto* line = plainLabel(nativeLine(l), tile);
    line->setObjectName("languageLine");
    useFontOf(line, l, nastaliq ? 14 : 13, 400);
    setTextColor(line, ColorRole::muted);
    texts->addWidget(name);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    auto* mark = new IconLabel(selected ? "check_circle" : "radio_button_unchecked",
                               selected ? ColorRole::primary : ColorRole::muted, 26, tile);
    mark->setObjectName("languageMark");
    h->addWidget(mark, 0, Qt::AlignVCenter);
    tile->setOnTap([this, i] { choose(i); });
    parts.column->addWidget(tile);
  }
  parts.column->addStretch(1);
}

void LanguageScreen::choose(int index) {
  const auto languages = AppLanguage::values();
  // The method is public, so the index need not come from a tile; -1 or 3 is ignored.
  if (index < 0 || index >= languages.size()) return;
  // Copied out of ctx_ because the deferred lambda must not touch this screen, which may be gone
  // when it runs. With qApp as the timer's context, closing the screen does not cancel the switch.
  state::ProviderContainer* container = ctx_.container;
  const AppLanguage language = languages[index];
  // The switch rebuilds the window, this page included: run it after the tap has finished.
  QTimer::singleShot(0, qApp, [container, language] { container->read(languageProvider).set(language); });
}

}  // namespace zanvo::features
