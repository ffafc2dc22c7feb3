// The receipt paper view, its QR code and the share dialog: what the slip shows and in which
// order, that it stays white paper in the dark theme and grows with wrapped text, that the QR
// modules are the code's and not its placement bits, and that Copy and Save as hand over the
// text exactly and never leave half a file.
#include "core/printing/ReceiptRenderer.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/QrCode.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "ui/widgets/ShareReceiptDialog.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

ReceiptDoc sampleDoc() {
  ReceiptDoc doc;
  doc.title = "Al-Noor Store";
  doc.headerLines = {"Main Bazar", "0300 1234567"};
  doc.copyMark = "ORIGINAL";
  doc.metaRows = {{"Receipt #", "41"}, {"Payment", "cash"}};
  RxLine deal;
  deal.name = "Family Pack";
  deal.amount = "Rs 450";
  deal.deal = true;
  deal.subRows = {{"Milk 1L", ""}, {"   2 x Rs 200", "Rs 400"}};
  RxLine sugar{"Sugar", "1.25 kg \u00d7 Rs 160", "Rs 200", {}};
  doc.lines = {deal, sugar};
  doc.totals = {{"Subtotal", "Rs 650"}};
  doc.grandTotal = {"TOTAL", "Rs 650"};
  doc.footer = "Thank you!";
  return doc;
}

// A finder pattern: a dark 7x7 ring, a light ring inside it and a dark 3x3 core.
bool finderAt(const QrMatrix& qr, int x0, int y0) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      if (qr.at(x0 + x, y0 + y) != (ring || core)) return false;
    }
  }
  return true;
}

}  // namespace

TEST(QrCode, ModulesAreTheCodesOwn) {
  const QrMatrix qr = encodeQr("https://zanvotech.com");
  ASSERT_EQ(qr.size, 25);  // 21 bytes at level M need version 2
  EXPECT_TRUE(finderAt(qr, 0, 0));
  EXPECT_TRUE(finderAt(qr, qr.size - 7, 0));
  EXPECT_TRUE(finderAt(qr, 0, qr.size - 7));
  EXPECT_FALSE(finderAt(qr, qr.size - 7, qr.size - 7));
  // The timing row between the top finders alternates, starting dark.
  for (int x = 8; x < qr.size - 8; ++x) EXPECT_EQ(qr.at(x, 6), x % 2 == 0) << x;
  EXPECT_TRUE(encodeQr(QByteArray()).isEmpty());
}

TEST(ReceiptPaperView, ShowsTheDocumentInPaperOrder) {
  ReceiptPaperView paper;
  paper.setDocument(sampleDoc());
  EXPECT_EQ(paper.plainText(), QStringLiteral("Al-Noor Store\nMain Bazar\n0300 1234567\nORIGINAL\n"
                                              "Receipt # | 41\nPayment | cash\n"
                                              "Family Pack | Rs 450\nMilk 1L\n   2 x Rs 200 | Rs 400\n"
                                              "Sugar\n1.25 kg \u00d7 Rs 160 | Rs 200\n"
                                              "Subtotal | Rs 650\nTOTAL | Rs 650\nThank you!\n"
                                              "POS by ZanvoTech\n") +
                                   makerWebDomain());
  paper.setMakerFooter(false);
  EXPECT_FALSE(paper.plainText().contains("ZanvoTech"));
}

TEST(ReceiptPaperView, WidthFollowsThePaperAndHeightTheWrappedText) {
  ReceiptPaperView paper;
  paper.setPaper(ThermalPaper::mm58);
  paper.setDocument(sampleDoc());
  EXPECT_EQ(paper.width(), 300);
  const int shortHeight = paper.height();
  ReceiptDoc longer = sampleDoc();
  longer.lines[1].name = "Basmati rice extra long grain premium quality sella, five kilogram family bag";
  paper.setDocument(longer);
  EXPECT_GT(paper.height(), shortHeight);  // the name wraps instead of being cut
  paper.setPaper(ThermalPaper::mm80);
  EXPECT_EQ(paper.width(), 380);
}

TEST(ReceiptPaperView, IsWhitePaperInTheDarkTheme) {
  applyAppTheme(ThemeMode::dark);
  ReceiptPaperView paper;
  paper.setDocument(sampleDoc());
  const QImage image = paper.grab().toImage();
  applyAppTheme(ThemeMode::light);
  EXPECT_EQ(image.pixelColor(10, image.height() / 2), QColor(Qt::white));
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 80;
  }
  EXPECT_GT(dark, 20);  // the shop's name is drawn in black on it
}

class ShareReceipt : public ::testing::Test {
protected:
  void TearDown() override { ShareReceiptDialog::setFileChooser({}); }
  QTemporaryDir dir;
  const QString text = QStringLiteral("Al-Noor Store\n\u2014\u2014\u2014\nSugar\n  2 \u00d7 Rs 100   Rs 200\n");
};

// A right-to-left window must not mirror the paper: the labels stay on the left.
TEST(ReceiptPaperView, StaysLeftToRightInARightToLeftWindow) {
  ReceiptDoc doc;
  doc.title = "T";
  doc.metaRows = {{"Receipt #", "1"}};
  doc.grandTotal = {"TOTAL", "Rs 5"};
  QImage images[2];
  for (int i = 0; i < 2; ++i) {
    QWidget window;
    window.setLayoutDirection(i == 0 ? Qt::LeftToRight : Qt::RightToLeft);
    auto* paper = new ReceiptPaperView(&window);
    paper->setMakerFooter(false);
    paper->setDocument(doc);
    images[i] = paper->grab().toImage();
  }
  EXPECT_EQ(images[0], images[1]);
}

// A short value that fits beside its label stays on one line on both papers ("Paid  Rs 0"
// once broke after "Rs"); only a value wider than its room wraps.
TEST(ReceiptPaperView, ShortValuesNeverWrap) {
  ReceiptDoc doc;
  doc.title = "Ali Traders";
  doc.metaRows = {{"Vendor", "Karachi Wholesale"}, {"Slip #", "12"}, {"Date", "15 Dec 2026, 2:30 PM"}};
  doc.totals = {{"Paid", "Rs 0"}, {"Remaining", "Rs 8,000"}, {"Change", "Rs 1,234,567.50"}};
  doc.grandTotal = {"TOTAL", "Rs 9,000"};
  for (ThermalPaper paper : {ThermalPaper::mm58, ThermalPaper::mm80}) {
    ReceiptPaperView view;
    view.setPaper(paper);
    view.setDocument(doc);
    for (const char* label : {"Vendor", "Slip #", "Date", "Paid", "Remaining", "Change", "TOTAL"})
      EXPECT_EQ(view.rowLines(label), 1) << label << " on " << ReceiptPaperView::paperWidth(paper);
  }
  doc.totals = {{"Note", "Delivered by the evening van, two cartons short, to be sent with the next order"}};
  ReceiptPaperView view;
  view.setPaper(ThermalPaper::mm58);
  view.setDocument(doc);
  EXPECT_GT(view.rowLines("Note"), 1);  // a long value still wraps rather than running off the paper
}

// On the preview as on paper, a quantity keeps its "x" and its price on one line, "Rs" with its
// figure, on both papers and for every length of price; the line total is drawn whole too.
TEST(ReceiptPaperView, APriceStaysWithItsQuantityInEveryWidth) {
  const char* prices[] = {"Rs 9", "Rs 4,500", "Rs 123,456", "Rs 12,345,678", "Rs 1,234,567,890", "Rs 1,234,567.75"};
  for (const ThermalPaper paper : {ThermalPaper::mm58, ThermalPaper::mm80})
    for (const char* price : prices)
      for (const char* quantity : {"1", "250", "1.25 kg"})
        for (const char* total : {"Rs 9", "Rs 1,234,567,890"}) {
          const QString qty = QString::fromLatin1(quantity) + " x " + QString::fromLatin1(price);
          const std::string at =
              qty.toStdString() + " | " + total + " on " + std::to_string(ReceiptPaperView::paperWidth(paper));
          ReceiptDoc doc;
          doc.title = "Ali Traders";
          doc.lines = {RxLine{"Gold", qty, QString::fromLatin1(total), {}}};
          doc.grandTotal = {"TOTAL", "Rs 1"};
          ReceiptPaperView view;
          view.setPaper(paper);
          view.setDocument(doc);
          const QStringList lines = view.drawnLines(qty);
          EXPECT_TRUE(lines.contains(qty)) << at << ": " << lines.join(" / ").toStdString();
          EXPECT_TRUE(lines.contains(QString::fromLatin1(total))) << at << ": " << lines.join(" / ").toStdString();
          EXPECT_FALSE(lines.contains("Rs")) << at;
        }
}

TEST_F(ShareReceipt, CopyPutsTheWholeTextOnTheClipboard) {
  ShareReceiptDialog dialog(text, "receipt-41.txt");
  dialog.findChild<QPushButton*>("shareCopy")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST_F(ShareReceipt, SaveAsWritesTheTextAsUtf8WhereTheUserChose) {
  ShareReceiptDialog dialog(text, "../../etc/receipt 41.txt");
  QString offered;
  const QString target = dir.filePath("mine.txt");
  ShareReceiptDialog::setFileChooser([&](QWidget*, const QString& suggested) {
    offered = suggested;
    return target;
  });
  dialog.findChild<QPushButton*>("shareSaveAs")->click();
  // The offered name is a plain file name, never a way out of the folder.
  EXPECT_EQ(QFileInfo(offered).fileName(), "etc_receipt 41.txt");
  EXPECT_FALSE(offered.contains(".."));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text.toUtf8());
}

// Names offered for saving: any script's letters stay, only what a file system refuses or a
// path could use goes, and a name that cleans to nothing takes the fallback.
TEST(SafeFileName, KeepsWordsOfAnyScriptAndDropsWhatIsUnsafe) {
  const QString longUrdu = QString(200, QChar(0x0628));  // 200 letters "ب"
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x88");  // outside the 16-bit range
  struct Case {
    QString name, expected;
  };
  const std::vector<Case> cases = {
      {QString::fromUtf8("Zanvo POS - \u0622\u062c report.csv"), QString::fromUtf8("Zanvo POS - \u0622\u062c report.csv")},
      {QString::fromUtf8("Zanvo POS - \u067e\u0686\u06be\u0644\u06d2 7 \u062f\u0646 report.csv"),
       QString::fromUtf8("Zanvo POS - \u067e\u0686\u06be\u0644\u06d2 7 \u062f\u0646 report.csv")},
      {"Zanvo POS - Pichlay 7 din report.csv", "Zanvo POS - Pichlay 7 din report.csv"},
      {"Zanvo POS - 2026-01-01 to 2026-01-31 report.csv", "Zanvo POS - 2026-01-01 to 2026-01-31 report.csv"},
      {"../../etc", "etc"},
      {"..\\..\\Windows\\win.ini", "Windows_win.ini"},
      {"/etc/passwd", "etc_passwd"},
      {"a:b*c?d\"e<f>g|h.txt", "a_b_c_d_e_f_g_h.txt"},
      {QString("line\nbreak\ttab\x01.csv"), "line_break_tab_.csv"},
      {"...hidden.csv", "hidden.csv"},
      {"trailing. . .", "trailing"},
      {"  spaced  ", "spaced"},
      {QString::fromUtf8("\u2066exe.txt\u2069\u202e"), "exe.txt"},  // direction controls dropped
      {"CON.csv", "_CON.csv"},
      {"nul", "_nul"},
      {"Ali " + emoji + ".txt", "Ali " + emoji + ".txt"},
      {longUrdu + ".csv", QString(kMaxFileNameChars - 4, QChar(0x0628)) + ".csv"},
      {"", "fallback.txt"},
      {"...", "fallback.txt"},
      {" / .. / ", "fallback.txt"},
      {"\\", "fallback.txt"},
      {".csv", "fallback.txt"},  // only an extension: no name left
  };
  for (const Case& k : cases) {
    const QString got = safeFileName(k.name, "fallback.txt");
    EXPECT_EQ(got, k.expected) << k.name.toStdString();
    EXPECT_LE(got.toUcs4().size(), kMaxFileNameChars) << k.name.toStdString();
  }
  // Cut at the limit between two characters, never inside one above U+FFFF.
  const QString cut = safeFileName(QString(3, QChar('a')) + emoji.repeated(150), "f");
  EXPECT_EQ(cut.toUcs4().size(), kMaxFileNameChars);
  EXPECT_FALSE(cut.back().isHighSurrogate());
  EXPECT_EQ(QString::fromUcs4(reinterpret_cast<const char32_t*>(cut.toUcs4().constData()), cut.toUcs4().size()), cut);
}

// The dialog offers the cleaned name in the folder it suggests, with an Urdu name intact and a
// name that cleans to nothing saved as "export" with the extension asked for.
TEST_F(ShareReceipt, OffersTheCleanedNameInItsFolder) {
  struct Case {
    QString name, offered;
  };
  const QString urdu = QString::fromUtf8("Zanvo POS - \u0622\u062c report.csv");
  for (const Case& k : {Case{urdu, urdu}, Case{"receipt-41.txt", "receipt-41.txt"}, Case{"../.csv", "export.csv"},
                        Case{".csv", "export.csv"}, Case{"/", "export.txt"}, Case{"...", "export.txt"}}) {
    ShareReceiptDialog dialog(text, k.name);
    QString offered;
    ShareReceiptDialog::setFileChooser([&](QWidget*, const QString& suggested) {
      offered = suggested;
      return QString();
    });
    dialog.saveAs();
    EXPECT_EQ(QFileInfo(offered).fileName(), k.offered) << k.name.toStdString();
  }
}

TEST_F(ShareReceipt, ACancelledOrFailedSaveWritesNothing) {
  ShareReceiptDialog dialog(text, "receipt-41.txt");
  ShareReceiptDialog::setFileChooser([](QWidget*, const QString&) { return QString(); });
  dialog.saveAs();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(dialog.saveTo(dir.filePath("no/such/folder/r.txt")));
  EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/r.txt")));
}
