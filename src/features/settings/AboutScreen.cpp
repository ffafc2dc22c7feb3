/*
 * Builds one scrolling page of header, update card, help tiles, support contact and legal note in
 * the constructor, then keeps two parts of it current through provider subscriptions. A change of
 * the shop settings rewrites the name label in the header, and a change of the deals visibility
 * replaces the help tiles with new ones made from helpGuide. The constructor also runs both
 * refreshes itself, so the page is filled without waiting for a notification. Each help tile keeps
 * its own open state, which is lost when the tiles are replaced.
 */
#include "features/settings/AboutScreen.h"

#include "data/settings/ShopSettings.h"
#include "features/settings/HelpGuide.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/UpdateCard.h"
#include "i18n/Strings.h"
#include "platform/paths/AppPaths.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::settings;

// The value is trimmed before the test, so a variable that is unset, empty or only spaces gives
// the built-in address.
QString supportEmail() {
  const QString env = qEnvironmentVariable("ZANVOPOS_SUPPORT_EMAIL").trimmed();
  return env.isEmpty() ? QStringLiteral("support@zanvopos.app") : env;
}

// The body label is created hidden, which matches expanded_ starting as false and the expand_more
// arrow; all three have to agree here, because toggle only flips them from this state.
HelpTile::HelpTile(const QString& icon, const QString& title, const QString& body, QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* card = new Tappable(this, 12);
  card->setObjectName("helpTile");
  setSurface(card, Surface::card);
  auto* cv = new QVBoxLayout(card);
  cv->setContentsMargins(space::lg, space::md, space::lg, space::md);
  cv->setSpacing(space::sm);
  auto* row = new QHBoxLayout;
  row->setSpacing(space::md);
  row->addWidget(new IconLabel(icon, ColorRole::primary, 22, card), 0, Qt::AlignVCenter);
  auto* t = makeLabel(title, TextRole::titleMedium, card);
  t->setObjectName("helpTitle");
  t->setWordWrap(true);
  {  // Nastaliq ink reaches above and below the font's line
    // Polishing applies the label's final style now. Without it the metrics could be taken from a
    // font that the style replaces later, and the height would not fit.
    t->ensurePolished();
    const QFontMetrics fm(t->font());
    // The larger of the line height and the title's ink height counts, plus 8 pixels of room. With
    // a line height of 20 and ink 31 high the minimum is 39. It is only a minimum, so a wrapped
    // title can still grow.
    t->setMinimumHeight(std::max(fm.height(), fm.boundingRect(title).height()) + 8);
  }
  row->addWidget(t, 1);
  arrow_ = new IconLabel("expand_more", ColorRole::muted, 22, card);
  row->addWidget(arrow_, 0, Qt::AlignVCenter);
  cv->addLayout(row);
  body_ = makeLabel(body, TextRole::bodyMedium, card);
  body_->setObjectName("helpBody");
  body_->setWordWrap(true);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextColor(body_, ColorRole::secondary);
  body_->hide();
  cv->addWidget(body_);
  card->setOnTap([this] { toggle(); });
  v->addWidget(card);
}

// Flips the flag first and derives the body and the arrow from it, so they cannot drift apart: the
// first call shows the body with expand_less, the second hides it with expand_more.
void HelpTile::toggle() {
  expanded_ = !expanded_;
  body_->setVisible(expanded_);
  arrow_->setIcon(expanded_ ? "expand_less" : "expand_more", ColorRole::muted);
}

AboutScreen::AboutScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  ScrollPageParts parts = buildScrollPage(this, t().about.title, "aboutScreen");
  QVBoxLayout* col = parts.column;

  // Header
  auto* header = new QFrame(parts.body);
  header->setObjectName("aboutHeader");
  setSurface(header, Surface::accent);
  setRadius(header, 16);
  auto* hv = new QVBoxLayout(header);
  hv->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  hv->setSpacing(space::xs);
  hv->addWidget(new IconLabel("storefront", ColorRole::onPrimary, 36, header));
  auto* product = makeLabel(QStringLiteral("ZanvoPOS"), TextRole::headlineMedium, header);
  setTextColor(product, ColorRole::onPrimary);
  alignReadingStart(product);  // under its logo on an Urdu screen too
  hv->addWidget(product);
  // Starts empty; refreshHeader sets the text at the end of the constructor and on each later
  // settings change.
  shopName_ = makeLabel(QString(), TextRole::bodyLarge, header);
  shopName_->setObjectName("aboutShopName");
  shopName_->setWordWrap(true);
  setTextColor(shopName_, ColorRole::onPrimary);
  hv->addWidget(shopName_);
  // Read once and used twice, for the pill and for the update card. An empty version makes the
  // pill show the loading text instead.
  const QString version = appVersion();
  auto* pill = makeLabel(version.isEmpty() ? t().about.versionLoading : t().about.version({.version = version}),
                         TextRole::labelMedium, header);
  pill->setObjectName("aboutVersion");
  pill->setContentsMargins(space::md, space::xxs, space::md, space::xxs);
  setSurface(pill, Surface::chip, ColorRole::onPrimary);
  // The alignment keeps the pill at its own width at the reading start; without it the layout
  // would stretch the chip across the header.
  hv->addWidget(pill, 0, Qt::AlignLeading);
  col->addWidget(header);

  col->addWidget(sectionTitle(t().about.updates, parts.body));
  card_ = new UpdateCard(version, parts.body);
  col->addWidget(card_);

  col->addWidget(sectionTitle(t().about.quickHelp, parts.body));
  auto* intro = makeLabel(t().settings.helpIntro, TextRole::bodySmall, parts.body);
  intro->setWordWrap(true);
  setTextColor(intro, ColorRole::muted);
  col->addWidget(intro);
  // The tiles get a box and a layout of their own, so rebuildGuide can clear them without touching
  // the rest of the column.
  auto* guideBox = new QWidget(parts.body);
  guide_ = new QVBoxLayout(guideBox);
  guide_->setContentsMargins(0, 0, 0, 0);
  guide_->setSpacing(space::sm);
  col->addWidget(guideBox);

  col->addWidget(sectionTitle(t().about.contactSupport, parts.body));
  auto* contact = new QFrame(parts.body);
  setSurface(contact, Surface::card);
  auto* ch = new QHBoxLayout(contact);
  ch->setContentsMargins(space::lg, space::md, space::lg, space::md);
  ch->setSpacing(space::md);
  ch->addWidget(new IconLabel("email", ColorRole::primary, 22, contact), 0, Qt::AlignVCenter);
  auto* cv = new QVBoxLayout;
  cv->addWidget(makeLabel(t().about.emailSupport, TextRole::titleSmall, contact));
  auto* mail = makeLabel(supportEmail(), TextRole::bodyMedium, contact);
  mail->setObjectName("supportEmail");
  alignReadingStart(mail);
  mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextColor(mail, ColorRole::secondary);
  cv->addWidget(mail);
  ch->addLayout(cv, 1);
  col->addWidget(contact);

  col->addWidget(sectionTitle(t().about.legal, parts.body));
  auto* legal = makeLabel(t().about.legalBody, TextRole::bodySmall, parts.body);
  legal->setWordWrap(true);
  legal->setContentsMargins(space::lg, space::md, space::lg, space::md);
  setSurface(legal, Surface::card);
  col->addWidget(legal);
  col->addStretch(1);

  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(shopSettingsProvider, [this] { refreshHeader(); }));
  subs_.push_back(c.listen(dealsVisibleProvider, [this] { rebuildGuide(); }));
  refreshHeader();
  // rebuildGuide returns early when the visibility equals dealsShown_, so the member is given the
  // opposite value first: with deals visible it becomes false, differs from the true read there,
  // and the tiles are built.
  dealsShown_ = !c.read(dealsVisibleProvider);  // forces the first build
  rebuildGuide();
}

// The name needs two things: the provider holds a value, and that value, itself optional, is
// filled. Otherwise the tagline takes its place. A business name that is empty is shown as it is.
void AboutScreen::refreshHeader() {
  const auto& v = ctx_.container->read(shopSettingsProvider);
  const bool known = v.hasValue() && v.value().has_value();
  shopName_->setText(known ? v.value()->businessName : t().about.tagline);
}

// A notification that brings the same visibility changes nothing, so open tiles stay open. A real
// change removes all headings and tiles, and the new tiles start closed.
void AboutScreen::rebuildGuide() {
  const bool deals = ctx_.container->read(dealsVisibleProvider);
  if (deals == dealsShown_) return;
  dealsShown_ = deals;
  clearLayout(guide_);
  QWidget* box = guide_->parentWidget();
  for (const HelpSection& section : helpGuide(deals)) {
    auto* h = makeLabel(section.title.toUpper(), TextRole::overline, box);
    h->setObjectName("helpSection");
    alignReadingStart(h);  // the guide's English headings line up with its Urdu tiles
    setTextColor(h, ColorRole::muted);
    h->setContentsMargins(space::xs, space::sm, space::xs, 0);
    guide_->addWidget(h);
    for (const HelpTopic& topic : section.topics) guide_->addWidget(new HelpTile(topic.icon, topic.title, topic.body, box));
  }
}

}  // namespace zanvo::features
