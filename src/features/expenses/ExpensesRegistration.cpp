// The expenses area's screens: the list, the recurring expenses and the expense reports.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/expenses/ExpenseReportsScreen.h"
#include "features/expenses/ExpensesScreen.h"
#include "features/expenses/RecurringExpensesScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Ties route patterns to the functions that build their screens. A screen is created when its
// function is called, with no parent, so the caller has to take ownership of it. The list alone
// has a menu entry; it names the same permission as the route's access rule, and the two need to
// change together.
ZANVO_REGISTER_SCREENS(expenses) {
  registry.addScreen("ExpensesScreen",
                     {{.pattern = routes::pattern::expenses,
                       .access = nav::access::notSalesperson(perm::expensesManage),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::addOns,
                                              .order = 10,
                                              .icon = "payments_outlined",
                                              .labelKey = "nav.expenses",
                                              .permission = QString(perm::expensesManage)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ExpensesScreen(ctx); });
  // No menu entry here: the page is reached from the list's header, and its fixed back rule leads
  // to the list.
  registry.addScreen("RecurringExpensesScreen",
                     {{.pattern = routes::pattern::recurringExpenses,
                       .access = nav::access::notSalesperson(perm::expensesManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::expenses()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new RecurringExpensesScreen(ctx); });
  // Back has the same fixed target. The button in the screen's own header differs a little: it
  // pops the history first and uses the list when there is none.
  registry.addScreen("ExpenseReportsScreen",
                     {{.pattern = routes::pattern::expenseReports,
                       .access = nav::access::notSalesperson(perm::expensesManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::expenses()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ExpenseReportsScreen(ctx); });
}

}  // namespace zanvo::features
