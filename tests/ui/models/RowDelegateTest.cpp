// The painted rows: heights come from the font (Nastaliq lines are far taller than Latin
// ones), every part fits inside its row, a right-to-left layout mirrors the row, and the
// ledger and sale row shapes show what each kind of row needs.
#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "support/gui/ScreenshotDir.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/models/RowDelegate.h"
#include "ui/models/RowViews.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

// Fonts are registered on each call, so no test depends on an earlier one for its faces. The pixel
// size is fixed at 14, so two families differ in height by their faces alone.
QFont fontOf(const char* family) {
  registerAppFonts();
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(14);
  return f;
}

// Fills the icon, both text lines, the pills, the amount with its note, the trailing text and the
// chevron at once, so they compete for the same width. Tests change just the field they are about.
RowView fullRow() {
  RowView v;
  v.icon = "receipt_long";
  v.title = QString::fromUtf8("فروخت نمبر 1234");
  v.pills = {{"cash", Tone::neutral}, {"REFUNDED", Tone::error}};
  v.subtitle = QString::fromUtf8("علی کریانہ · 5 مارچ");
  v.amount = "Rs 1,250";
  v.amountNote = "Rs 9,800";
  v.trailing = "Sale";
  v.chevron = true;
  return v;
}

// `inner` lies inside `outer` and is tall enough for a line of `font`.
void expectFits(const QRect& inner, const QRect& outer, const QFont& font, const char* what) {
  // A null rectangle is a part the layout left out, and it passes here unchecked. A test that
  // needs a part to be present must say so itself.
  if (inner.isNull()) return;
  EXPECT_TRUE(outer.contains(inner)) << what;
  EXPECT_GE(inner.height(), QFontMetrics(font).height()) << what;
}

}  // namespace

// Checks rowHeight and layout against each other: the row gets exactly the height that rowHeight
// asks for, so if that height missed a line or a padding, a text would stick out of the card or be
// shorter than its font.
TEST(RowDelegate, RowsAreAsTallAsTheirFontAndEveryPartFits) {
  struct Case {
    const char* family;
    bool card;
  };
  for (const Case c :
       {Case{"Inter", false}, Case{"Inter", true}, Case{"NastaliqUrdu", false}, Case{"NastaliqUrdu", true}}) {
    const QFont font = fontOf(c.family);
    RowDelegate d([](const QModelIndex&) { return fullRow(); }, RowStyle{.card = c.card});
    const QRect rect(0, 0, 600, d.rowHeight(font));
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      const auto l = d.layout(rect, fullRow(), font, dir);
      SCOPED_TRACE(std::string(c.family) + (c.card ? " card" : " row") + (dir == Qt::RightToLeft ? " rtl" : " ltr"));
      EXPECT_TRUE(rect.contains(l.card));
      expectFits(l.title, l.card, rowfont::title(font), "title");
      expectFits(l.subtitle, l.card, rowfont::subtitle(font), "subtitle");
      expectFits(l.amount, l.card, rowfont::amount(font), "amount");
      expectFits(l.amountNote, l.card, rowfont::small(font), "amount note");
      expectFits(l.trailing, l.card, rowfont::small(font), "trailing");
      // The amount is shown whole in the face it is painted in (an Urdu row draws its
      // figures in the Latin face, wider than the Urdu face's).
      for (const QString& amount : {QStringLiteral("+Rs 1,250"), QStringLiteral("\u2212Rs 1,250,000")}) {
        // The row keeps its 600 px while the text grows from 9 characters to 13, so the amount
        // column must widen with its content; a fixed width that suits the first amount could cut
        // the second.
        RowView signed_ = fullRow();
        signed_.amount = amount;
        EXPECT_GE(d.layout(rect, signed_, font, dir).amount.width(),
                  QFontMetrics(withLatinFigures(rowfont::amount(font))).horizontalAdvance(amount))
            << amount.toStdString();
      }
      EXPECT_TRUE(l.card.contains(l.icon));
      // The title and the subtitle never run under the amount column.
      EXPECT_FALSE(l.title.intersects(l.amount));
      EXPECT_FALSE(l.subtitle.intersects(l.amount));
    }
  }
  // Nastaliq needs more height than Latin text at the same size.
  RowDelegate d([](const QModelIndex&) { return fullRow(); });
  EXPECT_GT(d.rowHeight(fontOf("NastaliqUrdu")), d.rowHeight(fontOf("Inter")));
}

// Lays the same row out with the note under the amount and then over it. rowHeight is asked with
// the font alone, so both arrangements have to fit in the same height.
TEST(RowDelegate, AmountNoteGoesUnderOrAsACaptionOverTheAmount) {
  for (const char* family : {"Inter", "NastaliqUrdu"}) {
    const QFont font = fontOf(family);
    for (bool above : {false, true}) {
      RowView v = fullRow();
      v.amountNote = "Owes";
      v.amountNoteAbove = above;
      RowDelegate d([v](const QModelIndex&) { return v; });
      const QRect rect(0, 0, 600, d.rowHeight(font));
      for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(std::string(family) + (above ? " above" : " under") + (dir == Qt::RightToLeft ? " rtl" : " ltr"));
        const auto l = d.layout(rect, v, font, dir);
        expectFits(l.amount, l.card, rowfont::amount(font), "amount");
        expectFits(l.amountNote, l.card, rowfont::small(font), "amount note");
        // Needed beside the order checks because QRect::bottom() is the last row of pixels inside
        // the rectangle. A note with top 4 and height 17 has bottom 20: an amount with top 20
        // would pass the comparison below but shares a row, and fails here.
        EXPECT_FALSE(l.amount.intersects(l.amountNote));
        if (above) {
          EXPECT_LE(l.amountNote.bottom(), l.amount.top());
        } else {
          EXPECT_GE(l.amountNote.top(), l.amount.bottom());
        }
        // Both end on the same side, the reading end.
        if (dir == Qt::LeftToRight) {
          EXPECT_EQ(l.amountNote.right(), l.amount.right());
        } else {
          EXPECT_EQ(l.amountNote.left(), l.amount.left());
        }
      }
    }
  }
}

TEST(RowDelegate, RightToLeftMirrorsTheRow) {
  const QFont font = fontOf("Inter");
  RowDelegate d([](const QModelIndex&) { return fullRow(); });
  const QRect rect(0, 0, 600, d.rowHeight(font));
  const auto ltr = d.layout(rect, fullRow(), font, Qt::LeftToRight);
  const auto rtl = d.layout(rect, fullRow(), font, Qt::RightToLeft);
  struct Part {
    const char* what;
    QRect a, b;
  };
  for (const Part& p : {Part{"icon", ltr.icon, rtl.icon}, Part{"title", ltr.title, rtl.title},
                        Part{"amount", ltr.amount, rtl.amount}, Part{"chevron", ltr.chevron, rtl.chevron}}) {
    // Pixel columns run from 0 to 599, so column x mirrors to 599 - x and a part's right edge
    // becomes its left. An icon ending at column 51, say, must begin at 548 in the right-to-left
    // row.
    EXPECT_EQ(p.b.left(), rect.width() - 1 - p.a.right()) << p.what;
    EXPECT_EQ(p.b.top(), p.a.top()) << p.what;
  }
  // The mirror check holds just as well with the two layouts swapped, so these lines fix which is
  // which: the icon leads at the left in one and at the right in the other.
  EXPECT_LT(ltr.icon.left(), ltr.amount.left());
  EXPECT_GT(rtl.icon.left(), rtl.amount.left());

  // What is painted follows: the tinted icon square lands on the reading start.
  applyAppTheme(ThemeMode::light);
  QStandardItemModel model(1, 1);
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QImage img(rect.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QStyleOptionViewItem o;
    o.rect = rect;
    o.font = font;
    o.direction = dir;
    d.paint(&p, o, model.index(0, 0));
    // The painter is ended before the pixels are read, so drawing is finished and the image is
    // released.
    p.end();
    // Two points of the tint beside the glyph: the same tint colour, not the background.
    const QRect icon = dir == Qt::LeftToRight ? ltr.icon : rtl.icon;
    // Both points lie 3 px in from an edge, at its middle. In a 40 px square they would be (3, 20)
    // and (20, 3), left of the glyph and above it.
    const QColor a = img.pixelColor(icon.topLeft() + QPoint(3, icon.height() / 2));
    const QColor b = img.pixelColor(icon.topLeft() + QPoint(icon.width() / 2, 3));
    EXPECT_NE(a, QColor(Qt::white)) << int(dir);
    EXPECT_EQ(a, b) << int(dir);
  }
}

// Checks the texts and flags derived from two sizes, then lays the card out in both fonts and
// directions at exactly the height cardHeight gives.
TEST(ProductCardDelegate, CardsFitTheirFontAndTapsReachTheRightTarget) {
  Product p;
  p.id = "p1";
  p.name = QString::fromUtf8("چائے کی پتی");
  p.brand = "Tapal";
  // Stock of 0 and 3 makes both things show on one card: a finished size by name, and a total of 0
  // + 3 = 3. The footer still counts the finished size, hence "2 variants".
  ProductVariant small, large;
  small.sizeLabel = "Small";
  small.stockQuantity = 0;
  large.sizeLabel = "Large";
  large.stockQuantity = 3;
  const ProductCardView view = productCardView(p, {small, large}, std::nullopt, {.showAddStock = true});
  EXPECT_TRUE(view.state.low);
  EXPECT_TRUE(view.state.addAction);
  EXPECT_EQ(view.finishedSizes, "Small finished");
  EXPECT_EQ(view.footer, "2 variants");
  EXPECT_EQ(view.footerTrailing, "3 in stock");

  // The function holds view by reference, so view has to outlive the delegate; declared first, it
  // is destroyed last.
  ProductCardDelegate d([&](const QModelIndex&) { return view; });
  EXPECT_GT(ProductCardDelegate::cardHeight(fontOf("NastaliqUrdu"), false),
            ProductCardDelegate::cardHeight(fontOf("Inter"), false));
  for (const char* family : {"Inter", "NastaliqUrdu"}) {
    const QFont font = fontOf(family);
    const QRect rect(0, 0, 280, ProductCardDelegate::cardHeight(font, false));
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      const auto l = d.layout(rect, view, font, dir);
      SCOPED_TRACE(std::string(family) + (dir == Qt::RightToLeft ? " rtl" : " ltr"));
      for (const QRect& r : {l.icon, l.name, l.brand, l.pill, l.addStock, l.finished, l.footer, l.footerTrailing})
        EXPECT_TRUE(l.card.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
      EXPECT_LT(l.finished.bottom(), l.divider.top());  // the status lines stay above the footer
      EXPECT_FALSE(l.pill.intersects(l.addStock));
      if (dir == Qt::RightToLeft) {
        EXPECT_GT(l.icon.left(), l.name.left());
      }
    }
  }
}

TEST(RowViews, LedgerRowsAndSaleTiles) {
  // A fixed moment in UTC is passed in as now, so the texts do not hang on the clock; the entries
  // are dated back from it, by 30 hours or by one minute.
  const QDateTime now = QDateTime::fromString("2025-03-05T12:00:00Z", Qt::ISODate);
  CreditLedgerEntry sale;
  sale.transactionType = "debit";
  sale.amount = 1250;
  sale.receiptNumber = 77;
  sale.saleId = "s1";
  sale.occurredAt = now.addSecs(-3600 * 30);
  sale.balanceAfter = 9800;
  CreditLedgerEntry payment;
  payment.transactionType = "credit";
  payment.amount = 500;
  payment.description = "Part payment";
  payment.occurredAt = now.addSecs(-60);
  payment.balanceAfter = -20;

  const RowView s = ledgerRowView(sale, now);
  EXPECT_EQ(s.title, "Sale #77");
  EXPECT_EQ(s.titleIcon, "receipt_long");
  EXPECT_EQ(s.amount, "+Rs 1,250");
  EXPECT_EQ(s.amountTone, Tone::warning);
  EXPECT_EQ(s.icon, "shopping_cart");
  EXPECT_EQ(s.amountNote, "Rs 9,800");
  const RowView pay = ledgerRowView(payment, now);
  EXPECT_EQ(pay.title, QString::fromUtf8("Payment · Part payment"));
  // The minus here is U+2212, while the refund below is written with the ASCII hyphen. The strings
  // are compared exactly, so swapping the two characters breaks a test.
  EXPECT_EQ(pay.amount, QString::fromUtf8("\u2212Rs 500"));
  EXPECT_EQ(pay.amountTone, Tone::success);
  EXPECT_TRUE(pay.titleIcon.isEmpty());
  EXPECT_TRUE(ledgerRowView(payment, now, false).amountNote.isEmpty());

  SaleHistoryEntry refund;
  refund.receiptNumber = 12;
  refund.isReturn = true;
  refund.originalReceiptNumber = 9;
  refund.totalAmount = 300;
  refund.paymentMethod = "cash";
  refund.customerName = "Ali";
  refund.soldAt = now.addSecs(-60);
  const RowView r = saleTileView(refund, now);
  EXPECT_EQ(r.title, "Refund #12");
  EXPECT_EQ(r.icon, "undo");
  EXPECT_EQ(r.amount, "-Rs 300");
  EXPECT_EQ(r.amountTone, Tone::error);
  EXPECT_TRUE(r.subtitle.startsWith(QString::fromUtf8("Refund of Sale #9 · Ali · "))) << r.subtitle.toStdString();
  // The copy keeps the refund's other fields and flips the two flags, which makes it a sale
  // refunded in part. Its title goes back to "Sale", and the refund shows as a second pill after
  // the payment method; the order of the pills counts.
  SaleHistoryEntry partly = refund;
  partly.isReturn = false;
  partly.hasRefund = true;
  const RowView t = saleTileView(partly, now);
  EXPECT_EQ(t.title, "Sale #12");
  EXPECT_EQ(t.pills, (std::vector<Pill>{{"Cash", Tone::neutral}, {"PARTIAL REFUND", Tone::error}}));
  EXPECT_EQ(t.amountTone, Tone::neutral);
}

// Pictures of the row shapes in both scripts, for the eye (screenshots/ beside the binaries).
TEST(RowDelegate, Screenshots) {
  // The colours read below through appColors() come from the theme, so it is applied first. Saving
  // the picture is the one thing asserted; the look is judged by a person.
  applyAppTheme(ThemeMode::light);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<RowView> rows;
  CreditLedgerEntry e;
  e.transactionType = "debit";
  e.amount = 1250;
  e.receiptNumber = 77;
  e.saleId = "s1";
  e.occurredAt = now.addSecs(-3600);
  e.balanceAfter = 9800;
  rows.push_back(ledgerRowView(e, now));
  e.transactionType = "credit";
  e.description = QString::fromUtf8("ادائیگی نقد");
  e.saleId.reset();
  rows.push_back(ledgerRowView(e, now));
  SaleHistoryEntry s;
  s.receiptNumber = 1204;
  s.totalAmount = 5400;
  s.customerName = QString::fromUtf8("علی کریانہ سٹور");
  s.salespersonName = "Bilal";
  s.soldAt = now.addSecs(-600);
  s.hasRefund = true;
  rows.push_back(saleTileView(s, now));
  const QString dir = zanvo::test::screenshotDir();
  for (const char* family : {"Inter", "NastaliqUrdu"}) {
    const QFont font = fontOf(family);
    const Qt::LayoutDirection direction = QString(family) == "Inter" ? Qt::LeftToRight : Qt::RightToLeft;
    // Both delegates pick their content by row number from the shared vector, so the model below
    // must have no more rows than the vector's three.
    RowDelegate plain([&](const QModelIndex& i) { return rows[size_t(i.row())]; });
    RowDelegate card([&](const QModelIndex& i) { return rows[size_t(i.row())]; }, RowStyle{.card = true});
    Product p;
    p.name = QString::fromUtf8("تاپال دانے دار چائے");
    p.brand = "Tapal";
    ProductVariant v;
    v.sizeLabel = "Small";
    v.stockQuantity = 0;
    const ProductCardView pv = productCardView(p, {v, v}, std::nullopt, {.showAddStock = true});
    ProductCardDelegate cards([&](const QModelIndex&) { return pv; });
    const int w = 520;
    // Room for three plain rows, three cards and the product card, plus 16: the product card is
    // drawn 8 px below the last row, which leaves 8 px under it.
    const int h =
        3 * plain.rowHeight(font) + 3 * card.rowHeight(font) + ProductCardDelegate::cardHeight(font, false) + 16;
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(appColors().background);
    QPainter painter(&img);
    QStandardItemModel model(3, 1);
    int y = 0;
    for (RowDelegate* d : {&plain, &card})
      for (int r = 0; r < 3; ++r) {
        QStyleOptionViewItem o;
        o.rect = QRect(0, y, w, d->rowHeight(font));
        o.font = font;
        o.direction = direction;
        d->paint(&painter, o, model.index(r, 0));
        y += o.rect.height();
      }
    QStyleOptionViewItem o;
    o.rect = QRect(0, y + 8, 280, ProductCardDelegate::cardHeight(font, false));
    o.font = font;
    o.direction = direction;
    cards.paint(&painter, o, model.index(0, 0));
    painter.end();
    EXPECT_TRUE(img.save(dir + "/list-rows-" + QString(family).toLower() + ".png"));
  }
}

// On an Urdu screen a ledger row's words come from the Urdu catalogue: the method by its name,
// a description the program stored in English by its catalogue text; what a user typed stays.
TEST(RowDelegate, LedgerRowsSpeakTheScreensLanguage) {
  // The locale is shared by the whole process. It is set before t() is read, so the expected texts
  // are Urdu, and put back to English at the end because other tests compare English strings.
  LocaleSettings::instance().setLocale(AppLocale::ur);
  const auto& ur = t();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString dot = QString::fromUtf8(" · ");
  struct Case {
    const char* type;
    std::optional<QString> method;
    std::optional<QString> description;
    QString title;
  };
  // A cash payment stored as "Payment" gives the Urdu word and the method, with the stored word
  // not repeated; with "April" the title has three parts, the typed one last. "Sale #12" is
  // recognised and its 12 goes into the Urdu text, "Purana hisaab" is kept as typed, and a debit
  // with no description falls back to the manual one.
  const Case cases[] = {
      {"credit", QString("cash"), QString("Payment"), ur.udhari.payment + dot + ur.common.payment.cash},
      {"credit", QString("bank_transfer"), std::nullopt, ur.udhari.payment + dot + ur.common.payment.bank},
      {"credit", std::nullopt, QString("Payment"), ur.udhari.payment},
      {"credit", QString("easypaisa"), QString("April"),
       ur.udhari.payment + dot + ur.common.payment.easypaisa + dot + "April"},
      {"debit", std::nullopt, QString("Sale #12"), ur.udhari.saleNumber({.number = "12"})},
      {"debit", std::nullopt, QString("Purana hisaab"), "Purana hisaab"},
      {"debit", std::nullopt, std::nullopt, ur.udhari.manualDebit},
  };
  for (const Case& c : cases) {
    CreditLedgerEntry e;
    e.transactionType = c.type;
    e.amount = 100;
    e.paymentMethod = c.method;
    e.description = c.description;
    e.occurredAt = now;
    EXPECT_EQ(ledgerRowView(e, now).title, c.title) << c.description.value_or("-").toStdString();
  }
  EXPECT_EQ(ledgerDescriptionText("Receiving #3"), ur.vendors.receivingNumber({.number = "3"}));
  EXPECT_EQ(ledgerDescriptionText("Vendor payment"), ur.vendors.payment);
  EXPECT_EQ(ledgerDescriptionText("Refund of sale #9"), ur.sales.refundOfSale({.number = "9"}));
  SaleHistoryEntry sale;
  sale.receiptNumber = 4;
  sale.paymentMethod = "udhari";
  sale.totalAmount = 50;
  sale.soldAt = now;
  EXPECT_EQ(saleTileView(sale, now).pills.front().text, ur.common.payment.udhari);
  LocaleSettings::instance().setLocale(AppLocale::en);
}
