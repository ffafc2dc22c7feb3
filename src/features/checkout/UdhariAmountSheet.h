#pragma once
// The udhari pieces of checkout: the amount sheet in which the cashier says how much the
// customer pays now (nothing, half, or an amount typed on the keypad or the keyboard), the
// summary bar on the checkout's payment form, and the credit standing panel that warns when
// the customer nears or passes the credit limit. The panel only advises; nothing here blocks
// the sale.
#include "data/customers/CustomerWithCredit.h"
#include "features/checkout/CheckoutRules.h"
#include "platform/state/State.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QLayout;

namespace zanvo::ui {
class Tappable;
}

namespace zanvo::features {

// The customer's current balance, live (0 without an account or while it loads).
class LiveBalance : public QObject {
  Q_OBJECT
public:
  LiveBalance(state::ProviderContainer& container, const QString& customerId, QObject* parent = nullptr);
  double value() const { return value_; }
signals:
  void changed();
private:
  void read();
  state::ProviderContainer& container_;
  QString customerId_;
  double value_ = 0;
  state::Subscription sub_;
};

// Shows nothing when there is nothing to say (no limit, or well within it).
class CreditStandingPanel : public QFrame {
  Q_OBJECT
public:
  explicit CreditStandingPanel(QWidget* parent = nullptr);
  void set(const CreditStanding& standing, const QString& name);
  CreditPanel kind() const { return kind_; }
  QString titleText() const;

private:
  CreditPanel kind_ = CreditPanel::none;
  QVBoxLayout* lay_;
};

class UdhariAmountSheet : public QWidget {
  Q_OBJECT
public:
  struct Args {
    double total = 0;
    QString customerName;  // display name; empty: no "For ..." line
    QString customerId;
    std::optional<double> creditLimit;
  };
  UdhariAmountSheet(state::ProviderContainer& container, Args args, QWidget* parent = nullptr);

  void choose(UdhariPreset preset);
  void press(const QString& key);
  double paidNow() const;
  double udhariDue() const;
  UdhariPreset preset() const { return preset_; }
  const UdhariEntry& entry() const { return entry_; }
  const CreditStandingPanel* panel() const { return panel_; }
  // Closes the sheet answering the amount paid now.
  void confirm();
  QSize sizeHint() const override;

signals:
  void confirmed(double paidNow);

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void refresh();
  Args args_;
  UdhariPreset preset_ = UdhariPreset::full;
  UdhariEntry entry_;
  LiveBalance* balance_;
  ui::Tappable* tiles_[3];
  QWidget* checks_[3];
  QWidget* body_;
  QLayout* bottom_;
  QLabel* values_[3];
  QWidget* customBox_;
  QLabel* entryText_;
  QPushButton* entryClear_;
  CreditStandingPanel* panel_;
  QLabel* due_;
  QLabel* paid_;
};

// Opens the sheet (at most 540 px wide, 90 % high): `done` gets the amount paid now on
// Confirm, none when the sheet is dismissed.
UdhariAmountSheet* showUdhariAmountSheet(state::ProviderContainer& container, UdhariAmountSheet::Args args,
                                         std::function<void(std::optional<double>)> done);

// The bar on the checkout while udhari is chosen with a customer: the udhari part and the
// part paid now, an Edit button, and above it the panel when the limit is passed.
class UdhariSummaryBar : public QWidget {
  Q_OBJECT
public:
  UdhariSummaryBar(state::ProviderContainer& container, std::function<void()> edit, QWidget* parent = nullptr);
  void set(double total, double paidNow, const Customer& customer);
  const CreditStandingPanel* panel() const { return panel_; }
  QString text() const;

private:
  void refresh();
  state::ProviderContainer& container_;
  std::unique_ptr<LiveBalance> balance_;
  double total_ = 0;
  double paid_ = 0;
  std::optional<Customer> customer_;
  CreditStandingPanel* panel_;
  QLabel* udhariPrefix_;
  QLabel* udhariAmount_;
  QLabel* paidPrefix_;
  QLabel* paidAmount_;
};

}  // namespace zanvo::features
