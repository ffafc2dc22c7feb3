#include "features/splash/StartupScreens.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A centred column at most 420 wide, in the light theme: these show before any theme is chosen.
QVBoxLayout* centredColumn(QWidget* screen) {
  useLightThemeOn(screen);
  auto* outer = new QVBoxLayout(screen);
  auto* column = new QWidget(screen);
  column->setMaximumWidth(420);
  auto* inner = new QVBoxLayout(column);
  inner->setSpacing(12);
  // Centred by stretches rather than by alignment: an aligned widget is laid out at its size
  // hint's width while its height is worked out for the full width, which cuts wrapped text.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(column, 100);
  row->addStretch(1);
  outer->addStretch();
  outer->addLayout(row);
  outer->addStretch();
  return inner;
}

QLabel* title(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::titleLarge, parent);
  setTextWeight(l, 700);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLabel* body(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::bodyLarge, parent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  setTextColor(l, ColorRole::secondary);
  return l;
}

QPushButton* fullWidthButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(ui::materialIcon("refresh", AppColorExtension::light().background, 18), text, parent);
  setVariant(b, "filled");
  return b;
}

}  // namespace

LocalDbErrorScreen::LocalDbErrorScreen(Variant variant, QString errorText, std::function<void()> reset, QWidget* parent)
    : QWidget(parent), variant_(variant), reset_(std::move(reset)) {
  auto* col = centredColumn(this);
  // A fixed colour: the screen keeps the light theme whatever the application's is.
  col->addWidget(new ui::IconLabel("storage", AppColorExtension::light().textSecondary, 44, this), 0, Qt::AlignHCenter);
  if (variant_ == Variant::readOnly) {
    col->addWidget(title("Local data ki file mein likha nahi ja sakta", this));
    col->addWidget(body("pos_app.db sirf parhne ke liye (read-only) hai, is liye nayi sale ya koi tabdeeli mehfooz nahi "
                        "ho sakti. File ki ijazat (permissions) theek karein ya computer ke admin se madad lein, phir "
                        "dobara kholein. Kuch bhi delete nahi kiya gaya.",
                        this));
  } else {
    col->addWidget(title("Is device ka local data kharab ho gaya hai", this));
    col->addWidget(body("Aap ki sales aur stock server par mehfooz hain - sirf is browser ki local copy saaf karni hai. "
                        "Neeche wala button dabayein, app dobara khul jayegi aur data phir se download ho jayega.",
                        this));
  }
  button_ = fullWidthButton(idleButtonText(), this);
  connect(button_, &QPushButton::clicked, this, &LocalDbErrorScreen::onReset);
  col->addWidget(button_);
  failure_ = body(QString(), this);
  setTextColor(failure_, ColorRole::error);
  failure_->hide();
  col->addWidget(failure_);
  auto* detail = makeLabel({}, TextRole::labelSmall, this);
  setTextWeight(detail, 400);
  detail->setWordWrap(true);
  detail->setAlignment(Qt::AlignCenter);
  setTextColor(detail, ColorRole::muted);
  // At most three lines of the error, cut with an ellipsis.
  const QStringList lines = errorText.split('\n');
  QString shown = lines.mid(0, 3).join('\n');
  if (shown.size() > 300) shown = shown.left(299) + "…";
  else if (lines.size() > 3) shown += "…";
  detail->setText(shown);
  col->addWidget(detail);
}

QString LocalDbErrorScreen::idleButtonText() const {
  return variant_ == Variant::readOnly ? QStringLiteral("Dobara kholein")
                                       : QStringLiteral("Local data saaf karein aur dobara kholein");
}

QString LocalDbErrorScreen::failureText() const { return failure_->isHidden() ? QString() : failure_->text(); }

void LocalDbErrorScreen::setBusy(bool busy) {
  busy_ = busy;
  button_->setEnabled(!busy);
  if (variant_ == Variant::readOnly) button_->setText(busy ? QStringLiteral("Khola ja raha hai…") : idleButtonText());
  else button_->setText(busy ? QStringLiteral("Saaf kiya ja raha hai…") : idleButtonText());
}

void LocalDbErrorScreen::onReset() {
  if (busy_) return;
  setBusy(true);
  failure_->hide();
  // Let the busy state paint before the file work starts.
  QTimer::singleShot(0, this, [this] {
    try {
      if (reset_) reset_();
    } catch (const std::exception& e) {
      // Never stay busy: say what failed and let the user try again.
      setBusy(false);
      failure_->setText(QString::fromUtf8(e.what()));
      failure_->show();
    }
  });
}

AlreadyOpenScreen::AlreadyOpenScreen(std::function<void()> reload, QWidget* parent) : QWidget(parent) {
  auto* col = centredColumn(this);
  col->addWidget(new ui::IconLabel("tab", AppColorExtension::light().textSecondary, 44, this), 0, Qt::AlignHCenter);
  col->addWidget(title("ZanvoPOS pehle se khula hai", this));
  col->addWidget(body("Ek waqt mein sirf ek hi tab chal sakta hai, warna data sync nahi hota. "
                      "Doosre tab par wapis chale jayein - aap ka kaam wahin mehfooz hai.",
                      this));
  button_ = fullWidthButton("Yahin kholein", this);
  connect(button_, &QPushButton::clicked, this, [reload] {
    if (reload) reload();
  });
  col->addWidget(button_);
}

}  // namespace zanvo::features
