// The dates of listings as servers around the world write them: month
// names in several languages and encodings, and the year, month and day
// marks of Chinese, Japanese and Korean dates.
#pragma once

#include <string_view>

// 1 to 12 for a month's name or its abbreviation ("Dec", "Okt.", "Juli",
// "szept", "дек" in UTF-8, KOI8-R or windows-1251); 0 for any other word.
// A trailing dot is dropped and the case of A to Z ignored.
int MonthFromWord(std::string_view word);

enum class DateMark { None, Year, Month, Day };
// One number of a CJK date with its mark ("2003年", "10月", "12일", in UTF-8
// and the legacy encodings), the field's first `used` bytes; false when the
// field does not begin so.
bool MarkedNumber(std::string_view field, int& number, DateMark& mark, std::size_t& used);
