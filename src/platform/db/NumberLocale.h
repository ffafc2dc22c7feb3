#pragma once
// SQLite reads the numbers inside JSON (json_extract, and the download's apply through it) with
// the C library's strtod, which follows the process's LC_NUMERIC, and Qt sets the process's
// locale from the environment when the application object is made. Under a locale that writes
// "12,5", a downloaded price of 12.5 was stored as 12. Called right after the application object
// is made: numbers are read the C way whatever the user's locale. Qt formats and reads figures by
// QLocale, which this does not touch.
namespace zanvo {

void useCNumberLocale();

}  // namespace zanvo
