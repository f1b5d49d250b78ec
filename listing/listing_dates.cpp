/*
 * Reads the parts of a listing's date by comparing bytes with two fixed tables, one of month words
 * and one of year, month and day marks. The encoding is not detected: a spelling has a row for
 * each encoding it is known in, and the row whose bytes match decides. The two lookups are
 * independent and keep no state between calls. One judges a whole word, the other the beginning of
 * a field, and it reports how many bytes it took so that the caller can go on behind them.
 */
#include "listing/listing_dates.h"

#include <cstddef>
#include <cstring>

namespace {

// The word looked up is folded before the comparison and the table is not, so a row with a capital
// A to Z would never match.
struct MonthWord {
  const char* word;  // lower case where A to Z are concerned
  int month;
};

// The English names first: they are nearly every listing's.
constexpr MonthWord kMonthWords[] = {
    {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4}, {"may", 5}, {"jun", 6},
    {"jul", 7}, {"aug", 8}, {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12},
    // German, Dutch, Swedish, Hungarian, French, Spanish, Italian.
    {"m\xc3\xa4r", 3}, {"mrz", 3}, {"mai", 5}, {"okt", 10}, {"dez", 12},
    {"mrt", 3}, {"mei", 5}, {"maj", 5},
    {"febr", 2}, {"m\xc3\xa1rc", 3}, {"\xc3\xa1pr", 4}, {"m\xc3\xa1j", 5}, {"j\xc3\xban", 6}, {"j\xc3\xbal", 7},
    {"szept", 9},
    {"janv", 1}, {"f\xc3\xa9vr", 2}, {"f\xc3\xa9v", 2}, {"fevr", 2}, {"mars", 3}, {"avr", 4}, {"juin", 6},
    {"juil", 7}, {"ao\xc3\xbbt", 8}, {"aout", 8}, {"d\xc3\xa9" "c", 12},
    {"ene", 1}, {"abr", 4}, {"ago", 8}, {"dic", 12},
    {"gen", 1}, {"mag", 5}, {"giu", 6}, {"lug", 7}, {"set", 9}, {"ott", 10},
    // Russian, in UTF-8, KOI8-R and windows-1251.
    {"\xd0\xaf\xd0\xbd\xd0\xb2", 1},
    {"\xd1\x8f\xd0\xbd\xd0\xb2", 1},
    {"\xd0\xa4\xd0\xb5\xd0\xb2", 2},
    {"\xd1\x84\xd0\xb5\xd0\xb2", 2},
    {"\xd0\x9c\xd0\xb0\xd1\x80", 3},
    {"\xd0\xbc\xd0\xb0\xd1\x80", 3},
    {"\xd0\x90\xd0\xbf\xd1\x80", 4},
    {"\xd0\xb0\xd0\xbf\xd1\x80", 4},
    {"\xd0\x9c\xd0\xb0\xd0\xb9", 5},
    {"\xd0\xbc\xd0\xb0\xd0\xb9", 5},
    {"\xd0\x9c\xd0\xb0\xd1\x8f", 5},
    {"\xd0\xbc\xd0\xb0\xd1\x8f", 5},
    {"\xd0\x98\xd1\x8e\xd0\xbd", 6},
    {"\xd0\xb8\xd1\x8e\xd0\xbd", 6},
    {"\xd0\x98\xd1\x8e\xd0\xbb", 7},
    {"\xd0\xb8\xd1\x8e\xd0\xbb", 7},
    {"\xd0\x90\xd0\xb2\xd0\xb3", 8},
    {"\xd0\xb0\xd0\xb2\xd0\xb3", 8},
    {"\xd0\xa1\xd0\xb5\xd0\xbd", 9},
    {"\xd1\x81\xd0\xb5\xd0\xbd", 9},
    {"\xd0\x9e\xd0\xba\xd1\x82", 10},
    {"\xd0\xbe\xd0\xba\xd1\x82", 10},
    {"\xd0\x9d\xd0\xbe\xd1\x8f", 11},
    {"\xd0\xbd\xd0\xbe\xd1\x8f", 11},
    {"\xd0\x94\xd0\xb5\xd0\xba", 12},
    {"\xd0\xb4\xd0\xb5\xd0\xba", 12},
    {"\xf1\xce\xd7", 1},
    {"\xd1\xce\xd7", 1},
    {"\xe6\xc5\xd7", 2},
    {"\xc6\xc5\xd7", 2},
    {"\xed\xc1\xd2", 3},
    {"\xcd\xc1\xd2", 3},
    {"\xe1\xd0\xd2", 4},
    {"\xc1\xd0\xd2", 4},
    {"\xed\xc1\xca", 5},
    {"\xcd\xc1\xca", 5},
    {"\xed\xc1\xd1", 5},
    {"\xcd\xc1\xd1", 5},
    {"\xe9\xc0\xce", 6},
    {"\xc9\xc0\xce", 6},
    {"\xe9\xc0\xcc", 7},
    {"\xc9\xc0\xcc", 7},
    {"\xe1\xd7\xc7", 8},
    {"\xc1\xd7\xc7", 8},
    {"\xf3\xc5\xce", 9},
    {"\xd3\xc5\xce", 9},
    {"\xef\xcb\xd4", 10},
    {"\xcf\xcb\xd4", 10},
    {"\xee\xcf\xd1", 11},
    {"\xce\xcf\xd1", 11},
    {"\xe4\xc5\xcb", 12},
    {"\xc4\xc5\xcb", 12},
    {"\xdf\xed\xe2", 1},
    {"\xff\xed\xe2", 1},
    {"\xd4\xe5\xe2", 2},
    {"\xf4\xe5\xe2", 2},
    {"\xcc\xe0\xf0", 3},
    {"\xec\xe0\xf0", 3},
    {"\xc0\xef\xf0", 4},
    {"\xe0\xef\xf0", 4},
    {"\xcc\xe0\xe9", 5},
    {"\xec\xe0\xe9", 5},
    {"\xcc\xe0\xff", 5},
    {"\xec\xe0\xff", 5},
    {"\xc8\xfe\xed", 6},
    {"\xe8\xfe\xed", 6},
    {"\xc8\xfe\xeb", 7},
    {"\xe8\xfe\xeb", 7},
    {"\xc0\xe2\xe3", 8},
    {"\xe0\xe2\xe3", 8},
    {"\xd1\xe5\xed", 9},
    {"\xf1\xe5\xed", 9},
    {"\xce\xea\xf2", 10},
    {"\xee\xea\xf2", 10},
    {"\xcd\xee\xff", 11},
    {"\xed\xee\xff", 11},
    {"\xc4\xe5\xea", 12},
    {"\xe4\xe5\xea", 12}
};

// Bytes outside A to Z pass unchanged, whatever their encoding, so a word that differs in the case
// of such letters needs a row of its own.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// No row's bytes begin another row's, so the order of the marks does not matter; a new row that
// breaks this must stand before the shorter one.
struct Mark {
  const char* bytes;
  DateMark mark;
};

// 年, 月, 日 in UTF-8, GBK, Big5, Shift_JIS, EUC-JP, EUC-KR; 년, 월, 일 in UTF-8 and EUC-KR.
constexpr Mark kMarks[] = {
    {"\xe5\xb9\xb4", DateMark::Year},  {"\xc4\xea", DateMark::Year},     {"\xa6\x7e", DateMark::Year},
    {"\x94\x4e", DateMark::Year},      {"\xc7\xaf", DateMark::Year},     {"\xd2\xb4", DateMark::Year},
    {"\xeb\x85\x84", DateMark::Year},  {"\xb3\xe2", DateMark::Year},     {"\xe6\x9c\x88", DateMark::Month},
    {"\xd4\xc2", DateMark::Month},     {"\xa4\xeb", DateMark::Month},    {"\x8c\x8e", DateMark::Month},
    {"\xb7\xee", DateMark::Month},     {"\xea\xc5", DateMark::Month},    {"\xec\x9b\x94", DateMark::Month},
    {"\xbf\xf9", DateMark::Month},     {"\xe6\x97\xa5", DateMark::Day},  {"\xc8\xd5", DateMark::Day},
    {"\xa4\xe9", DateMark::Day},       {"\x93\xfa", DateMark::Day},      {"\xc6\xfc", DateMark::Day},
    {"\xec\xed", DateMark::Day},       {"\xec\x9d\xbc", DateMark::Day},  {"\xc0\xcf", DateMark::Day},
};

}  // namespace

// Tries the whole table for an equal word first, then for a row that the word continues. "Juli"
// becomes "juli", equals no row, then matches "jul" with the letter "i" left over and gives 7.
int MonthFromWord(std::string_view word) {
  // Takes off a single dot: "Okt." gives 10, while "Okt.." keeps one, which is no letter, and
  // gives 0.
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  // Lengths are in bytes. The shortest table words have 3, and 12 is the size of the buffer below,
  // so the two must change together.
  if (word.size() < 3 || word.size() > 12) return 0;
  char lower[12];
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = Lower(word[i]);
  std::string_view w(lower, word.size());
  for (const MonthWord& m : kMonthWords) {
    std::string_view name(m.word);
    if (w == name) return m.month;
  }
  // Whole names ("Juli", "October", "szeptember") begin with an abbreviation
  // of three or more letters and go on in letters.
  for (const MonthWord& m : kMonthWords) {
    std::string_view name(m.word);
    // Rows that begin with a byte other than an ASCII letter are left to the equal match above.
    // The rest of the word must be ASCII letters too, so "mar5" is not March.
    if (w.size() <= name.size() || !w.starts_with(name) || !IsAsciiLetter(name[0])) continue;
    bool letters = true;
    for (char c : w.substr(name.size())) letters = letters && IsAsciiLetter(c);
    if (letters) return m.month;
  }
  return 0;
}

// The outputs are written only on success. A field of "2003" and a three-byte mark gives 2003 and
// a used of 7. The number's range is not tested here: 99 before a month mark is returned as 99.
bool MarkedNumber(std::string_view field, int& number, DateMark& mark, std::size_t& used) {
  std::size_t digits = 0;
  int n = 0;
  // Stopping after four digits keeps n at 9999 or less. A fifth digit then stands where the mark
  // must begin, so the field is refused.
  while (digits < field.size() && digits < 4 && field[digits] >= '0' && field[digits] <= '9')
    n = n * 10 + (field[digits++] - '0');
  if (digits == 0) return false;
  std::string_view rest = field.substr(digits);
  for (const Mark& m : kMarks) {
    if (!rest.starts_with(m.bytes)) continue;
    number = n;
    mark = m.mark;
    used = digits + std::strlen(m.bytes);
    return true;
  }
  return false;
}
