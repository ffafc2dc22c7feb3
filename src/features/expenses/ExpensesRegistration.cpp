// The expenses area's screens: the list, the recurring expenses and the expense reports.
#include "features/expenses/ExpenseReportsScreen.h"
#include "features/expenses/ExpensesScreen.h"
#include "features/expenses/RecurringExpensesScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(expenses) {
  registry.addScreen("ExpensesScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ExpensesScreen(ctx); });
  registry.addScreen("RecurringExpensesScreen",
                     [](ui::ScreenContext& ctx) -> QWidget* { return new RecurringExpensesScreen(ctx); });
  registry.addScreen("ExpenseReportsScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ExpenseReportsScreen(ctx); });
}

}  // namespace zanvo::features
