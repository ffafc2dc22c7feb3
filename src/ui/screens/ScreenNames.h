#pragma once
// The names of the pieces opened by name rather than through a route: the root view's own
// screens, sheets other areas open, and actions. The feature that builds one registers it under
// the same constant, so a misspelt name does not compile.
namespace zanvo::ui {

namespace screen {
inline constexpr char splash[] = "SplashScreen";
inline constexpr char firstSync[] = "FirstSyncScreen";
inline constexpr char localDbError[] = "LocalDbErrorScreen";
inline constexpr char alreadyOpen[] = "AlreadyOpenScreen";
inline constexpr char lock[] = "LockScreen";
inline constexpr char setPinSheet[] = "SetPinSheet";
}  // namespace screen

namespace action {
inline constexpr char lockNow[] = "LockNow";
inline constexpr char globalSearch[] = "GlobalSearch";
inline constexpr char updateCheck[] = "UpdateCheck";
}  // namespace action

}  // namespace zanvo::ui
