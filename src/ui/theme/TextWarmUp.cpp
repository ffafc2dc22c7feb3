#include "ui/theme/TextWarmUp.h"

#include "i18n/LocaleSettings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace zanvo::ui {

namespace {

constexpr TextRole kRoles[] = {TextRole::displayLarge, TextRole::displayMedium, TextRole::headlineMedium,
                               TextRole::titleLarge,   TextRole::titleMedium,   TextRole::bodyLarge,
                               TextRole::bodyMedium,   TextRole::bodySmall,     TextRole::labelLarge,
                               TextRole::labelSmall,   TextRole::muted,         TextRole::error,
                               TextRole::titleSmall,   TextRole::labelMedium,   TextRole::overline,
                               TextRole::code};

// Glyphs reach the raster engine's cache only when drawn; the image is as the window's own.
void paintText(const QFont& font, const QString& text) {
  QImage canvas(256, 64, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  const QFontMetrics fm(font);
  fm.boundingRect(text);
  p.drawText(QPointF(0, fm.ascent()), text);
}

}  // namespace

QStringList warmUpSampleTexts() {
  QString ascii;
  for (char16_t c = 0x21; c < 0x7f; ++c) ascii += QChar(c);
  QStringList out{ascii};
  if (LocaleSettings::instance().currentLocale() == AppLocale::ur) {
    // Three of a letter in a row take its first, middle and last forms where it joins.
    static const char16_t letters[] = {0x0627, 0x0628, 0x067E, 0x062A, 0x0679, 0x062B, 0x062C, 0x0686, 0x062D,
                                       0x062E, 0x062F, 0x0688, 0x0630, 0x0631, 0x0691, 0x0632, 0x0698, 0x0633,
                                       0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x0642,
                                       0x06A9, 0x06AF, 0x0644, 0x0645, 0x0646, 0x06BA, 0x0648, 0x06C1, 0x06BE,
                                       0x0621, 0x06CC, 0x06D2};
    QString words;
    for (char16_t l : letters) words += QString(3, QChar(l)) + QChar(' ');
    out << words;
  }
  return out;
}

namespace {

// Never shown: its widgets only take their fonts from the style sheet. It holds the fonts it
// loaded, so the font cache keeps their faces until the screen after the host is made.
class WarmUp : public QWidget {
public:
  WarmUp(QWidget* host, TextWarmUp work) : QWidget(host), work_(std::move(work)) {
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
    // A turn of its own for each step, with room between them for whatever the host shows.
    timer_.setInterval(8);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    QTimer::singleShot(50, this, [this] { timer_.start(); });
  }

private:
  void step() {
    if (!collected_) {
      collectFonts();
      return;
    }
    // A text in a font a turn: an Urdu text in the Nastaliq face takes a good part of a frame.
    if (nextFont_ < fonts_.size() && !work_.texts.isEmpty()) {
      paintText(fonts_[nextFont_], work_.texts[nextText_]);
      if (++nextText_ == work_.texts.size()) {
        nextText_ = 0;
        ++nextFont_;
      }
      return;
    }
    if (nextIconSize_ < size_t(work_.iconSizes.size())) {
      const int size = work_.iconSizes[qsizetype(nextIconSize_++)];
      QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(Qt::transparent);
      QPainter p(&canvas);
      p.setRenderHint(QPainter::TextAntialiasing);
      for (const QString& icon : work_.icons) paintIcon(p, QRectF(0, 0, size, size), icon, Qt::black, size);
      return;
    }
    timer_.stop();
    setProperty("done", true);
  }

  // The faces and sizes the sheet gives text: a plain widget's, each text style's label and each
  // kind of button, at every weight, since a style's weight is often set over it.
  void collectFonts() {
    collected_ = true;
    std::vector<QWidget*> samples{new QWidget(this)};
    for (TextRole role : kRoles) {
      auto* label = new QLabel(this);
      setTextRole(label, role);
      samples.push_back(label);
    }
    for (const char* variant : {"", "filled", "outlined", "text", "chip", "key"}) {
      auto* button = new QPushButton(this);
      if (*variant) setVariant(button, variant);
      samples.push_back(button);
    }
    auto* compact = new QPushButton(this);
    setCompact(compact);
    samples.push_back(compact);
    QSet<QString> seen;
    for (QWidget* w : samples) {
      w->ensurePolished();
      for (int weight : {400, 500, 600, 700}) {
        QFont f = w->font();
        f.setWeight(QFont::Weight(weight));
        if (!seen.contains(f.key())) {
          seen.insert(f.key());
          fonts_.push_back(f);
        }
      }
    }
    qDeleteAll(samples);
  }

  TextWarmUp work_;
  QTimer timer_;
  bool collected_ = false;
  std::vector<QFont> fonts_;
  size_t nextFont_ = 0;
  qsizetype nextText_ = 0;
  size_t nextIconSize_ = 0;
};

}  // namespace

QObject* warmUpTextOn(QWidget* host, TextWarmUp work) { return host ? new WarmUp(host, std::move(work)) : nullptr; }

}  // namespace zanvo::ui
